/*
 * Compares SEI messages and writes or reads them as text. The unit's Dump writes a count and then
 * each message: base header, type and size first, then the part of the derived class. The unit's
 * Load consumes the base part itself, because the type decides which class to create, and the
 * message's own Load continues from the derived header. Changing the order in a Dump therefore
 * means changing the matching Load.
 */
#include "sei_units.h"

#include <typeinfo>

namespace NmMediaProcessing {

using namespace DumpText;

namespace {
const char kBaseHeader[] = "========SEI=Msg=Content====================";
// The most schedule entries an HRD can describe (cpb_cnt_minus1 up to 31).
constexpr uint32_t kMaxSchedules = 32;
}  // namespace

// The typeid test is what makes the static_cast in each derived Equals valid, so they must call
// this first.
bool CmH264SupplementalEnhancementInformationMessage::SameBase(
    const CmH264SupplementalEnhancementInformationMessage& other) const {
  return typeid(*this) == typeid(other) && m_payloadType == other.m_payloadType &&
         m_payloadSize == other.m_payloadSize;
}

bool CmH264SupplementalEnhancementInformationMessage::Equals(
    const CmH264SupplementalEnhancementInformationMessage& other) const {
  // Two plain messages of the same type and size are equal whatever bytes their payloads had.
  return SameBase(other);
}

void CmH264SupplementalEnhancementInformationMessage::Dump(std::ostream& os) const {
  Header(os, kBaseHeader);
  Value(os, "m_payloadType", m_payloadType);
  Value(os, "m_payloadSize", m_payloadSize);
}

// Only the delays get a written count. Load sizes both vectors from it, so the offsets must be as
// many as the delays for the text to read back.
void CmH264SEIMessageBufferingPeriod::Dump(std::ostream& os) const {
  CmH264SupplementalEnhancementInformationMessage::Dump(os);
  Header(os, "========SEI=Msg=Buffering=Period=Content=======");
  Value(os, "m_seq_parameter_set_id", m_seq_parameter_set_id);
  Value(os, "m_initial_cpb_removal_delay.size()", static_cast<uint32_t>(m_initial_cpb_removal_delay.size()));
  for (size_t i = 0; i < m_initial_cpb_removal_delay.size(); ++i)
    Entry(os, "m_initial_cpb_removal_delay", i, m_initial_cpb_removal_delay[i]);
  for (size_t i = 0; i < m_initial_cpb_removal_delay_offset.size(); ++i)
    Entry(os, "m_initial_cpb_removal_delay_offset", i, m_initial_cpb_removal_delay_offset[i]);
}

void CmH264SEIMessageBufferingPeriod::Load(std::istream& is) {
  // Steps over the derived header; the type and size before it were already read by the unit's
  // Load.
  SkipWord(is);
  ReadValue(is, m_seq_parameter_set_id);
  uint32_t n = static_cast<uint32_t>(m_initial_cpb_removal_delay.size());
  ReadCount(is, n, kMaxSchedules);
  m_initial_cpb_removal_delay.resize(n);
  m_initial_cpb_removal_delay_offset.resize(n);
  for (uint32_t i = 0; i < n; ++i) ReadEntry(is, m_initial_cpb_removal_delay[i]);
  for (uint32_t i = 0; i < n; ++i) ReadEntry(is, m_initial_cpb_removal_delay_offset[i]);
}

bool CmH264SEIMessageBufferingPeriod::Equals(const CmH264SupplementalEnhancementInformationMessage& other) const {
  if (!SameBase(other)) return false;
  const auto& o = static_cast<const CmH264SEIMessageBufferingPeriod&>(other);
  return m_seq_parameter_set_id == o.m_seq_parameter_set_id &&
         m_initial_cpb_removal_delay == o.m_initial_cpb_removal_delay &&
         m_initial_cpb_removal_delay_offset == o.m_initial_cpb_removal_delay_offset;
}

// Number of clock timestamps a pic_struct value calls for: 3 gives 2, 5 gives 3, and a value above
// 8 gives 0, which makes Load leave both vectors empty.
uint32_t CmH264SEIMessagePicTiming::GetNumClockTS(uint32_t pic_struct) {
  switch (pic_struct) {
    case 0:
    case 1:
    case 2:
      return 1;
    case 3:
    case 4:
    case 7:
      return 2;
    case 5:
    case 6:
    case 8:
      return 3;
    default:
      return 0;
  }
}

void CmH264SEIMessagePicTiming::Dump(std::ostream& os) const {
  CmH264SupplementalEnhancementInformationMessage::Dump(os);
  Header(os, "========SEI=Msg=Pic=Timing=Content==========");
  KV_PIC_TIMING_FIELDS(KV_FIELD_DUMP)
  for (size_t i = 0; i < m_clock_timestamp_flag.size(); ++i)
    Entry(os, "m_clock_timestamp_flag", i, static_cast<bool>(m_clock_timestamp_flag[i]));
  // Only timestamps whose flag is set are written, under their original index: flags 1, 0, 1 give
  // entries for 0 and 2. The at() call throws if there are fewer timestamps than flags.
  for (size_t i = 0; i < m_clock_timestamp_flag.size(); ++i) {
    if (!m_clock_timestamp_flag[i]) continue;
    const H264ClockTimestamp& t = m_clock_timestamps.at(i);
#define KV_CT_DUMP(T, name, init) Entry(os, "m_" #name, i, t.m_##name);
    KV_CLOCK_TIMESTAMP_FIELDS(KV_CT_DUMP)
#undef KV_CT_DUMP
  }
}

void CmH264SEIMessagePicTiming::Load(std::istream& is) {
  SkipWord(is);
  KV_PIC_TIMING_FIELDS(KV_FIELD_LOAD)
  if (!m_pic_struct_present_flag) return;
  const uint32_t n = GetNumClockTS(m_pic_struct);
  m_clock_timestamp_flag.resize(n);
  m_clock_timestamps.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    // Read through an integer, so any nonzero number counts as set.
    uint32_t flag = m_clock_timestamp_flag[i];
    ReadEntry(is, flag);
    m_clock_timestamp_flag[i] = flag != 0;
  }
  // Needs all flags first: a cleared flag has no entries in the text, and reading some for it
  // would consume those of the next timestamp.
  for (uint32_t i = 0; i < n; ++i) {
    if (!m_clock_timestamp_flag[i]) continue;
    H264ClockTimestamp& t = m_clock_timestamps[i];
#define KV_CT_LOAD(T, name, init) ReadEntry(is, t.m_##name);
    KV_CLOCK_TIMESTAMP_FIELDS(KV_CT_LOAD)
#undef KV_CT_LOAD
  }
}

bool CmH264SEIMessagePicTiming::Equals(const CmH264SupplementalEnhancementInformationMessage& other) const {
  if (!SameBase(other)) return false;
  const auto& o = static_cast<const CmH264SEIMessagePicTiming&>(other);
  // The leading true lets every field of the list append its own comparison. Both objects must
  // also hold one timestamp slot per flag, so a message with uneven vectors equals nothing, not
  // even its own copy.
  return true KV_PIC_TIMING_FIELDS(KV_FIELD_EQUAL) && m_clock_timestamp_flag == o.m_clock_timestamp_flag &&
         m_clock_timestamps.size() == m_clock_timestamp_flag.size() &&
         o.m_clock_timestamps.size() == o.m_clock_timestamp_flag.size() && m_clock_timestamps == o.m_clock_timestamps;
}

void CmH264SEIMessageUserDataUnregistered::Dump(std::ostream& os) const {
  CmH264SupplementalEnhancementInformationMessage::Dump(os);
  Header(os, "========SEI=User=Data=Unreg.=Content=====");
  // The UUID has a fixed length and is written without a count, unlike the payload bytes below.
  for (size_t i = 0; i < 16; ++i) Entry(os, "m_uuid_iso_iec_11578", i, m_uuid_iso_iec_11578[i]);
  Value(os, "m_user_data_payload_byte.size()", static_cast<uint32_t>(m_user_data_payload_byte.size()));
  for (size_t i = 0; i < m_user_data_payload_byte.size(); ++i)
    Entry(os, "m_user_data_payload_byte", i, m_user_data_payload_byte[i]);
}

void CmH264SEIMessageUserDataUnregistered::Load(std::istream& is) {
  SkipWord(is);
  for (size_t i = 0; i < 16; ++i) ReadEntry(is, m_uuid_iso_iec_11578[i]);
  uint32_t n = static_cast<uint32_t>(m_user_data_payload_byte.size());
  ReadCount(is, n, kMaxLoadedUserDataBytes);
  m_user_data_payload_byte.resize(n);
  // Testing the stream ends the loop at the first failed read instead of running through the whole
  // declared count.
  for (uint32_t i = 0; i < n && is; ++i) ReadEntry(is, m_user_data_payload_byte[i]);
}

bool CmH264SEIMessageUserDataUnregistered::Equals(const CmH264SupplementalEnhancementInformationMessage& other) const {
  if (!SameBase(other)) return false;
  const auto& o = static_cast<const CmH264SEIMessageUserDataUnregistered&>(other);
  return m_uuid_iso_iec_11578 == o.m_uuid_iso_iec_11578 && m_user_data_payload_byte == o.m_user_data_payload_byte;
}

// Messages are compared pairwise in order, so the same messages in another order make the units
// unequal. The size test keeps the index valid for both vectors, and the pointers must not be
// null.
bool CmParsedVideoStreamUnitH264SupplementalEnhancementInformation::Equals(const ImParsedVideoStreamUnit& other) const {
  const auto* o = SameUnit<CmParsedVideoStreamUnitH264SupplementalEnhancementInformation>(other);
  if (!o || o->m_SEI_messages.size() != m_SEI_messages.size()) return false;
  for (size_t i = 0; i < m_SEI_messages.size(); ++i)
    if (!m_SEI_messages[i]->Equals(*o->m_SEI_messages[i])) return false;
  return true;
}

void CmParsedVideoStreamUnitH264SupplementalEnhancementInformation::Dump(std::ostream& os) const {
  CmParsedVideoStreamUnitH264::Dump(os);
  Header(os, "========Sup.=Enhanc.=Info.=Content==========");
  Value(os, "m_SEI_messages.size()", static_cast<uint32_t>(m_SEI_messages.size()));
  for (const auto& m : m_SEI_messages) m->Dump(os);
}

void CmParsedVideoStreamUnitH264SupplementalEnhancementInformation::Load(std::istream& is) {
  SkipWord(is);
  uint32_t n = static_cast<uint32_t>(m_SEI_messages.size());
  ReadCount(is, n, kMaxLoadedSeiMessages);
  // Leaves before the clear, so a failed count keeps the messages the unit already had.
  if (!is) return;
  m_SEI_messages.clear();
  m_SEI_messages.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    SkipWord(is);
    uint32_t type = 0, size = 0;
    ReadValue(is, type);
    ReadValue(is, size);
    std::unique_ptr<CmH264SupplementalEnhancementInformationMessage> m;
    // Type 1 creates a picture timing message, for example, while a type without a case gets the
    // base class, which keeps just type and size.
    switch (type) {
      case 0:
        m = std::make_unique<CmH264SEIMessageBufferingPeriod>();
        break;
      case 1:
        m = std::make_unique<CmH264SEIMessagePicTiming>();
        break;
      case 5:
        m = std::make_unique<CmH264SEIMessageUserDataUnregistered>();
        break;
      default:
        m = std::make_unique<CmH264SupplementalEnhancementInformationMessage>();
        break;
    }
    // Set here because the derived Load functions do not restore them, and SameBase compares both.
    m->set_payloadType(type);
    m->set_payloadSize(size);
    m->Load(is);
    m_SEI_messages.push_back(std::move(m));
  }
}

}  // namespace NmMediaProcessing
