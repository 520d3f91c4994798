// SEI: message framing, buffering period, picture timing, user data unregistered.
#include "parser_errors.h"
#include "parser_implementation.h"

namespace NmMediaProcessing {

namespace {
const char kPath[] = "Parser/VideoParserH264Implementation";
constexpr uint64_t kMaxSum = 0xFFFFFFFFull;
}  // namespace

// Parses a message first and tests for the end afterwards, so a unit has to hold at least one. A
// failing message ends the loop with false, but messages already appended stay in u.
bool CmVideoParserH264Implementation::ParseSEIRBSP(CmParsedVideoStreamUnitH264SupplementalEnhancementInformation& u,
                                                   CmParsedUnitInfo& info) {
  for (;;) {
    if (!ParseSEIMessage(u, info)) return false;
    if (m_reader.GetBitsLeft() == 0) return true;
  }
}

bool CmVideoParserH264Implementation::ParseSEIMessage(CmParsedVideoStreamUnitH264SupplementalEnhancementInformation& u,
                                                      CmParsedUnitInfo& info) {
  // Sums in 64 bits, held at 2^32 - 1: a run of 0xFF bytes cannot wrap them.
  auto read_sum = [this]() {
    uint64_t sum = 0;
    // The byte is looked at first and consumed only in the body, so the closing byte, one below
    // 0xFF, is left for the read after the loop. Bytes FF FF 0A give 255 + 255 + 10 = 520.
    while (m_reader.ReadBits(8, false) == 0xFF) {
      m_reader.ReadBits(8);
      sum = sum + 255 > kMaxSum ? kMaxSum : sum + 255;
    }
    sum += m_reader.ReadBits(8);
    return sum > kMaxSum ? kMaxSum : sum;
  };
  const uint64_t type = read_sum();
  const uint64_t size = read_sum();
  // Starts as the plain message class. ParseSEIPayload swaps in a specific class for the types it
  // knows, so an unknown type still yields a message to append.
  std::unique_ptr<CmH264SupplementalEnhancementInformationMessage> holder =
      std::make_unique<CmH264SupplementalEnhancementInformationMessage>();
  if (!ParseSEIPayload(holder, static_cast<uint32_t>(type), static_cast<uint32_t>(size), info)) return false;
  u.AppendMessage(std::move(holder));
  return true;
}

// On success the reader stands exactly at the payload's end, ready for the next message. On false
// it may stand inside the payload, and ParseSEIMessage drops the holder.
bool CmVideoParserH264Implementation::ParseSEIPayload(
    std::unique_ptr<CmH264SupplementalEnhancementInformationMessage>& holder, uint32_t type, uint32_t size,
    CmParsedUnitInfo& info) {
  auto& r = m_reader;
  // Widened before multiplying: a size of 0x20000000 times 8 is 2^32, which would become 0 in 32
  // bits and pass the check below.
  const uint64_t size_bits = static_cast<uint64_t>(size) * 8;
  // A payload that claims more than the unit holds is refused before anything is read.
  if (size_bits > r.GetPayloadBitsLeft()) {
    info.m_irregular = true;
    return false;
  }
  const uint64_t start = r.GetPayloadPosition();
  switch (type) {
    case 0: {
      auto m = std::make_unique<CmH264SEIMessageBufferingPeriod>();
      ParseSEIMessageBufferingPeriod(*m);
      holder = std::move(m);
      break;
    }
    case 1: {
      auto m = std::make_unique<CmH264SEIMessagePicTiming>();
      if (!ParseSEIMessagePicTiming(*m)) return false;
      holder = std::move(m);
      break;
    }
    case 5: {
      // The message needs its 16 UUID bytes; a shorter payload is not user data.
      if (size < 16) {
        info.m_irregular = true;
        return false;
      }
      auto m = std::make_unique<CmH264SEIMessageUserDataUnregistered>();
      ParseSEIMessageUserDataUnregistered(*m, size);
      // Only the first user data message is copied into info, UUID bytes in front, and this must
      // happen before m is moved away. The m_has_user_data flag is set whether or not a copy was
      // made.
      if (m_parameters.m_copy_user_data && !info.m_user_data) {
        auto bytes = std::make_unique<std::vector<uint8_t>>(m->m_uuid_iso_iec_11578.begin(), m->m_uuid_iso_iec_11578.end());
        bytes->insert(bytes->end(), m->m_user_data_payload_byte.begin(), m->m_user_data_payload_byte.end());
        info.m_user_data = std::move(bytes);
      }
      info.m_has_user_data = true;
      holder = std::move(m);
      break;
    }
    default:
      // Mode 1 throws on an unknown type. In the other modes the plain message is kept with just
      // its type and size, and its payload is skipped below.
      if (m_parameters.m_mode == 1)
        KV_PARSER_THROW("NmMediaProcessing::CmVideoParserH264Implementation::ParseSEIPayload", kPath,
                        "A SEI contains an unsupported payload type", kParserErrorRange);
      info.m_irregular = true;
      break;
  }
  // Move to the payload's end as its size says (this also skips unknown payloads and the
  // alignment bits of known ones). A known payload that read past its size is malformed.
  const uint64_t used = r.GetPayloadPosition() - start;
  if (used > size_bits) {
    info.m_irregular = true;
    return false;
  }
  for (uint64_t left = size_bits - used; left > 0;) {
    const unsigned step = left >= 32 ? 32 : static_cast<unsigned>(left);
    r.ReadBits(step);
    left -= step;
  }
  // Set this late because the cases above replace the object; values put on the earlier one would
  // be lost.
  holder->set_payloadSize(size);
  holder->set_payloadType(type);
  return true;
}

// The unsigned size - 16 would wrap for a smaller size, so the caller must check it first, as
// ParseSEIPayload does. A size of 20 leaves 4 bytes after the UUID, a size of 16 none.
bool CmVideoParserH264Implementation::ParseSEIMessageUserDataUnregistered(CmH264SEIMessageUserDataUnregistered& m,
                                                                          uint32_t size) {
  for (auto& b : m.m_uuid_iso_iec_11578) b = static_cast<uint8_t>(m_reader.ReadBits(8));
  m.m_user_data_payload_byte.resize(size - 16);
  for (auto& b : m.m_user_data_payload_byte) b = static_cast<uint8_t>(m_reader.ReadBits(8));
  return true;
}

bool CmVideoParserH264Implementation::ParseSEIMessageBufferingPeriod(CmH264SEIMessageBufferingPeriod& m) {
  auto& r = m_reader;
  m.m_seq_parameter_set_id = r.ReadUE();
  // The SPS must be active before the delays are read, since its HRD parameters give their number
  // and width. The change stays in m_state after this message. The 6 is the nal_unit_type of SEI
  // units.
  m_state.SetActiveSPS(m.m_seq_parameter_set_id, 6);
  const auto& vui = m_state.GetActiveSPS().GetVuiParameters();
  // Counts and widths are stored minus one: m_cpb_cnt_minus1 of 1 with a length field of 23 means
  // two pairs of 24-bit values, each a delay followed by its offset.
  auto read_delays = [&](const H264HrdParameters& hrd) {
    const size_t n = static_cast<size_t>(hrd.m_cpb_cnt_minus1) + 1;
    const unsigned bits = hrd.m_initial_cpb_removal_delay_length_minus1 + 1;
    m.m_initial_cpb_removal_delay.assign(n, 0);
    m.m_initial_cpb_removal_delay_offset.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
      m.m_initial_cpb_removal_delay[i] = r.ReadBits(bits);
      m.m_initial_cpb_removal_delay_offset[i] = r.ReadBits(bits);
    }
  };
  if (vui.m_nal_hrd_parameters_present_flag) read_delays(vui.m_nal_hrd_parameters);
  if (vui.m_vcl_hrd_parameters_present_flag) read_delays(vui.m_vcl_hrd_parameters);
  return true;
}

bool CmVideoParserH264Implementation::ParseSEIMessagePicTiming(CmH264SEIMessagePicTiming& m) {
  auto& r = m_reader;
  const auto& sps = m_state.GetSPSForPictureTiming();
  if (!sps.vui_parameters_present_flag())
    KV_PARSER_THROW("NmMediaProcessing::CmVideoParserH264Implementation::ParseSEIMessagePicTiming", kPath,
                    "VUI parameters are not present in the active SPS even though they must be", kParserErrorRange);
  const auto& vui = sps.GetVuiParameters();
  const bool nal = vui.m_nal_hrd_parameters_present_flag;
  const bool vcl = vui.m_vcl_hrd_parameters_present_flag;
  // With none of the three flags set, the VUI announces no field of this message. Modes below 2
  // refuse it; from 2 up the message keeps its defaults and the caller skips the payload bits.
  if (!nal && !vcl && !vui.m_pic_struct_present_flag && m_parameters.m_mode < 2) return false;
  // NAL parameters win when both sets are present. With neither, this still refers to the VCL
  // record, whose m_time_offset_length is used for the timestamps below.
  const H264HrdParameters& hrd = nal ? vui.m_nal_hrd_parameters : vui.m_vcl_hrd_parameters;
  if (nal || vcl) {
    m.m_CpbDpbDelaysPresentFlag = true;
    m.m_cpb_removal_delay = r.ReadBits(hrd.m_cpb_removal_delay_length_minus1 + 1);
    m.m_dpb_output_delay = r.ReadBits(hrd.m_dpb_output_delay_length_minus1 + 1);
  }
  m.m_pic_struct_present_flag = vui.m_pic_struct_present_flag;
  if (m.m_pic_struct_present_flag) {
    m.m_pic_struct = r.ReadBits(4);
    // The number of timestamps follows from m_pic_struct. Both vectors are sized up front, so an
    // entry whose flag is 0 keeps its defaults and the indexes still match.
    const uint32_t n = CmH264SEIMessagePicTiming::GetNumClockTS(m.m_pic_struct);
    m.m_clock_timestamp_flag.assign(n, false);
    m.m_clock_timestamps.assign(n, H264ClockTimestamp());
    for (uint32_t i = 0; i < n; ++i) {
      m.m_clock_timestamp_flag[i] = r.ReadBit() != 0;
      if (!m.m_clock_timestamp_flag[i]) continue;
      H264ClockTimestamp& t = m.m_clock_timestamps[i];
      t.m_ct_type = r.ReadBits(2);
      t.m_nuit_field_based_flag = r.ReadBit();
      t.m_counting_type = r.ReadBits(5);
      t.m_full_timestamp_flag = r.ReadBit();
      t.m_discontinuity_flag = r.ReadBit();
      t.m_cnt_dropped_flag = r.ReadBit();
      t.m_n_frames = r.ReadBits(8);
      // A full timestamp carries all three values without flags. Otherwise seconds gate minutes
      // and minutes gate hours, so hours are read only after both.
      if (t.m_full_timestamp_flag) {
        t.m_seconds_value = r.ReadBits(6);
        t.m_minutes_value = r.ReadBits(6);
        t.m_hours_value = r.ReadBits(5);
      } else {
        t.m_seconds_flag = r.ReadBit();
        if (t.m_seconds_flag) {
          t.m_seconds_value = r.ReadBits(6);
          t.m_minutes_flag = r.ReadBit();
          if (t.m_minutes_flag) {
            t.m_minutes_value = r.ReadBits(6);
            t.m_hours_flag = r.ReadBit();
            if (t.m_hours_flag) t.m_hours_value = r.ReadBits(5);
          }
        }
      }
      const unsigned length = hrd.m_time_offset_length;
      // A length of 0 means the stream has no offset, and the test also keeps length - 1 from
      // wrapping. With length 24, a raw 0xFFFFFE has its top bit set and becomes 16777214 -
      // 16777216 = -2.
      if (length > 0) {
        const uint32_t raw = r.ReadBits(length);
        // Two's complement of length bits.
        const int64_t value = (raw & (1ull << (length - 1))) ? static_cast<int64_t>(raw) - (1ll << length) : raw;
        t.m_time_offset = static_cast<int32_t>(value);
      }
    }
  }
  return true;
}

}  // namespace NmMediaProcessing
