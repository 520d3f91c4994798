// The SEI unit and its messages: buffering period, picture timing, user data unregistered,
// and the base message for every other payload type.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "parsed_unit.h"

namespace NmMediaProcessing {

// Base of the message classes, and itself the holder for payload types that have no class of their
// own: Load reads nothing here, so such a message carries just its type and size. Messages are
// owned through pointers to this type, which is why the destructor is virtual.
class CmH264SupplementalEnhancementInformationMessage {
 public:
  virtual ~CmH264SupplementalEnhancementInformationMessage() = default;
  virtual void Reset() {
    m_payloadType = 0;
    m_payloadSize = 0;
  }
  virtual void Dump(std::ostream& os) const;
  virtual void Load(std::istream&) {}
  virtual bool Equals(const CmH264SupplementalEnhancementInformationMessage& other) const;

  KV_FIELD_MEMBER(uint32_t, payloadType, 0)
  KV_FIELD_MEMBER(uint32_t, payloadSize, 0)

 protected:
  bool SameBase(const CmH264SupplementalEnhancementInformationMessage& other) const;
};

// Besides the SPS id it holds two lists that run in parallel: entry i of the delay list belongs
// with entry i of the offset list, so a change to the length of one needs the same change to the
// other.
class CmH264SEIMessageBufferingPeriod : public CmH264SupplementalEnhancementInformationMessage {
 public:
  void Reset() override {
    // 9999 lies outside the legal SPS ids 0 to 31, so a message that has been reset names no SPS.
    m_seq_parameter_set_id = 9999;
    m_initial_cpb_removal_delay.clear();
    m_initial_cpb_removal_delay_offset.clear();
  }
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;
  bool Equals(const CmH264SupplementalEnhancementInformationMessage& other) const override;

  KV_FIELD_MEMBER(uint32_t, seq_parameter_set_id, 9999)
  KV_LIST_MEMBER(uint32_t, initial_cpb_removal_delay)
  KV_LIST_MEMBER(uint32_t, initial_cpb_removal_delay_offset)
};

// One list drives both the members and operator== of H264ClockTimestamp. A field added here joins
// the two together, while a member written by hand in the struct would be left out of the
// comparison.
#define KV_CLOCK_TIMESTAMP_FIELDS(X)     \
  X(uint32_t, ct_type, 0)                \
  X(bool, nuit_field_based_flag, false)  \
  X(uint32_t, counting_type, 0)          \
  X(bool, full_timestamp_flag, false)    \
  X(bool, discontinuity_flag, false)     \
  X(bool, cnt_dropped_flag, false)       \
  X(uint32_t, n_frames, 0)               \
  X(uint32_t, seconds_value, 0)          \
  X(uint32_t, minutes_value, 0)          \
  X(uint32_t, hours_value, 0)            \
  X(bool, seconds_flag, false)           \
  X(bool, minutes_flag, false)           \
  X(bool, hours_flag, false)             \
  X(int32_t, time_offset, 0)

struct H264ClockTimestamp {
  KV_CLOCK_TIMESTAMP_FIELDS(KV_FIELD_MEMBER)
  bool operator==(const H264ClockTimestamp& o) const { return true KV_CLOCK_TIMESTAMP_FIELDS(KV_FIELD_EQUAL); }
};

#define KV_PIC_TIMING_FIELDS(X)              \
  X(uint32_t, cpb_removal_delay, 0)          \
  X(uint32_t, dpb_output_delay, 0)           \
  X(uint32_t, pic_struct, 0)                 \
  X(bool, CpbDpbDelaysPresentFlag, false)    \
  X(bool, pic_struct_present_flag, false)

// The scalar fields come from KV_PIC_TIMING_FIELDS, which also drives Reset. The flag and
// timestamp lists stand outside that macro, so Reset has to clear them by name.
class CmH264SEIMessagePicTiming : public CmH264SupplementalEnhancementInformationMessage {
 public:
  void Reset() override {
    KV_PIC_TIMING_FIELDS(KV_FIELD_RESET)
    m_clock_timestamp_flag.clear();
    m_clock_timestamps.clear();
  }
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;
  bool Equals(const CmH264SupplementalEnhancementInformationMessage& other) const override;

  // NumClockTS of the picture structure; 0 for the reserved values.
  static uint32_t GetNumClockTS(uint32_t pic_struct);

  KV_PIC_TIMING_FIELDS(KV_FIELD_MEMBER)
  KV_LIST_MEMBER(bool, clock_timestamp_flag)
  std::vector<H264ClockTimestamp> m_clock_timestamps;
  // Goes through at(), so an index at or past clock_timestamps_size() throws std::out_of_range.
  const H264ClockTimestamp& clock_timestamp(size_t i) const { return m_clock_timestamps.at(i); }
  H264ClockTimestamp& clock_timestamp(size_t i) { return m_clock_timestamps.at(i); }
  // Replaces an existing entry and does not grow the list: to store entry 2 in an empty list, call
  // resize_clock_timestamps(3) first.
  void set_clock_timestamp(size_t i, const H264ClockTimestamp& t) { m_clock_timestamps.at(i) = t; }
  void resize_clock_timestamps(size_t n) { m_clock_timestamps.resize(n); }
  size_t clock_timestamps_size() const { return m_clock_timestamps.size(); }
};

class CmH264SEIMessageUserDataUnregistered : public CmH264SupplementalEnhancementInformationMessage {
 public:
  void Reset() override {
    CmH264SupplementalEnhancementInformationMessage::Reset();
    // The UUID has a fixed length of 16 bytes, so it is zeroed here while the payload list is
    // emptied.
    m_uuid_iso_iec_11578.fill(0);
    m_user_data_payload_byte.clear();
  }
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;
  bool Equals(const CmH264SupplementalEnhancementInformationMessage& other) const override;

  std::array<uint8_t, 16> m_uuid_iso_iec_11578{};
  uint8_t uuid_iso_iec_11578(size_t i) const { return m_uuid_iso_iec_11578.at(i); }
  void set_uuid_iso_iec_11578(size_t i, uint8_t v) { m_uuid_iso_iec_11578.at(i) = v; }
  KV_LIST_MEMBER(uint8_t, user_data_payload_byte)
};

// Owns its messages, in list order, through unique_ptr. That keeps the dynamic type of each
// message, which readers recover with dynamic_cast, and it rules out a plain member-wise copy,
// hence the deleted copy operations.
class CmParsedVideoStreamUnitH264SupplementalEnhancementInformation : public CmParsedVideoStreamUnitH264 {
 public:
  CmParsedVideoStreamUnitH264SupplementalEnhancementInformation() = default;
  CmParsedVideoStreamUnitH264SupplementalEnhancementInformation(
      const CmParsedVideoStreamUnitH264SupplementalEnhancementInformation&) = delete;
  CmParsedVideoStreamUnitH264SupplementalEnhancementInformation& operator=(
      const CmParsedVideoStreamUnitH264SupplementalEnhancementInformation&) = delete;

  bool Equals(const ImParsedVideoStreamUnit& other) const override;
  void Dump(std::ostream& os) const override;
  void Load(std::istream& is) override;

  size_t GetMessageCount() const { return m_SEI_messages.size(); }
  // The reference outlives later appends, since a growing vector moves the pointers and not the
  // messages.
  const CmH264SupplementalEnhancementInformationMessage& GetMessage(size_t i) const { return *m_SEI_messages.at(i); }
  // Takes ownership. The pointer must not be null, because GetMessage dereferences it without a
  // test.
  void AppendMessage(std::unique_ptr<CmH264SupplementalEnhancementInformationMessage> m) {
    m_SEI_messages.push_back(std::move(m));
  }

  std::vector<std::unique_ptr<CmH264SupplementalEnhancementInformationMessage>> m_SEI_messages;
};

// Limits on counts read back from dump texts, so a hostile text cannot size huge lists.
inline constexpr uint32_t kMaxLoadedSeiMessages = 1u << 16;
inline constexpr uint32_t kMaxLoadedUserDataBytes = 1u << 24;

}  // namespace NmMediaProcessing
