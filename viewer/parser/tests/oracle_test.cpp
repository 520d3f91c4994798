// Every header value of streams made by ffmpeg and libx264 against what ffmpeg's own
// trace_headers prints, and access units and IDR pictures against ffprobe's frame list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "annexb_splitter.h"
#include "bit_writer.h"
#include "parameter_sets.h"
#include "sei_units.h"
#include "video_parser_h264.h"

using namespace NmMediaProcessing;

namespace {

// Each name is the stem of three files, .264, .trace and .frames, and also the suffix of a test
// name, so a new entry needs all three files and may use just letters, digits and underscores.
const char* const kStreams[] = {"baseline", "main", "high_bpyramid", "high10", "high422", "high444",
                                "high444_cqm", "grey", "cavlc_cqm", "mbaff", "hrd"};

std::string StreamPath(const std::string& name, const char* ext) {
  return std::string(KORVANE_H264_STREAMS_DIR) + "/" + name + ext;
}

// A file that cannot be opened gives an empty vector and no error, so callers assert that the
// result is not empty.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One printed header field. The name keeps its index, as in offset_for_ref_frame[1], because the
// value maps use the same spelling for their keys.
struct TraceField {
  std::string name;
  int64_t value;
};
// The fields of one network unit in the order they were read. Comparer relies on that order to
// follow scaling lists, HRD blocks and SEI messages.
struct TraceUnit {
  std::string title;
  std::vector<TraceField> fields;
};

// Units of the trace after the extradata section (the packets hold every unit again).
std::vector<TraceUnit> ReadTrace(const std::string& path) {
  std::ifstream in(path);
  std::vector<TraceUnit> units;
  std::string line, title;
  // Set at the first packet line. Fields printed before it are skipped, as they would otherwise be
  // counted as extra units and break the pairing with the chunks.
  bool in_packets = false;
  while (std::getline(in, line)) {
    if (line.rfind("Packet:", 0) == 0) {
      in_packets = true;
      continue;
    }
    if (!in_packets) continue;
    // Field lines begin with a bit position, so a line that starts with something other than a
    // digit is taken as a heading. The last heading seen becomes the title of the next unit and
    // appears in failure messages.
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) {
      title = line;
      continue;
    }
    std::istringstream ls(line);
    std::string pos, name;
    ls >> pos >> name;
    // Searched from the right because the value stands last on the line. In a line such as "8
    // pic_struct 0000 = 0", the number starts three characters after the match.
    const auto eq = line.rfind(" = ");
    if (eq == std::string::npos) continue;
    const int64_t value = std::strtoll(line.c_str() + eq + 3, nullptr, 10);
    // forbidden_zero_bit is the first bit of an H.264 unit header, so its appearance marks the
    // start of a new unit.
    if (name == "forbidden_zero_bit") units.push_back({title, {}});
    if (!units.empty()) units.back().fields.push_back({name, value});
  }
  return units;
}

// Cuts the index off: slice_group_id[3] becomes slice_group_id. Without a bracket, find returns
// npos and substr keeps the whole name.
std::string BaseName(const std::string& name) { return name.substr(0, name.find('[')); }

// Base names for which a missing value is no failure. The set is consulted after the lookup has
// failed, so a name listed here is still compared when a map has a value for it. A trace field
// found in neither place fails the test.
const std::set<std::string>& Ignored() {
  static const std::set<std::string> s = {
      "forbidden_zero_bit", "rbsp_stop_one_bit", "rbsp_alignment_zero_bit", "cabac_alignment_one_bit",
      "bit_equal_to_one", "bit_equal_to_zero", "modification_of_pic_nums_idc", "abs_diff_pic_num_minus1",
      "long_term_pic_num", "luma_log2_weight_denom", "chroma_log2_weight_denom", "luma_weight_l0_flag",
      "luma_weight_l0", "luma_offset_l0", "chroma_weight_l0_flag", "chroma_weight_l0", "chroma_offset_l0",
      "luma_weight_l1_flag", "luma_weight_l1", "luma_offset_l1", "chroma_weight_l1_flag", "chroma_weight_l1",
      "chroma_offset_l1", "no_output_of_prior_pics_flag", "long_term_reference_flag",
      "adaptive_ref_pic_marking_mode_flag", "memory_management_control_operation", "difference_of_pic_nums_minus1",
      "long_term_frame_idx", "max_long_term_frame_idx_plus1", "ff_byte", "delta_scale"};
  return s;
}

using ValueMap = std::map<std::string, int64_t>;

// NAL and VCL parameters use the same field names, so the prefix "nal:" or "vcl:" keeps them apart
// in one map.
void AddHrd(ValueMap& m, const std::string& p, const H264HrdParameters& h) {
  m[p + "cpb_cnt_minus1"] = h.m_cpb_cnt_minus1;
  m[p + "bit_rate_scale"] = h.m_bit_rate_scale;
  m[p + "cpb_size_scale"] = h.m_cpb_size_scale;
  for (size_t i = 0; i < h.m_bit_rate_value_minus1.size(); ++i) {
    const std::string ix = "[" + std::to_string(i) + "]";
    m[p + "bit_rate_value_minus1" + ix] = h.m_bit_rate_value_minus1[i];
    // The three lists must be equally long; at() throws if this one or the flag list is shorter
    // than the bit rate list.
    m[p + "cpb_size_value_minus1" + ix] = h.m_cpb_size_value_minus1.at(i);
    m[p + "cbr_flag" + ix] = h.m_cbr_flag.at(i);
  }
  m[p + "initial_cpb_removal_delay_length_minus1"] = h.m_initial_cpb_removal_delay_length_minus1;
  m[p + "cpb_removal_delay_length_minus1"] = h.m_cpb_removal_delay_length_minus1;
  m[p + "dpb_output_delay_length_minus1"] = h.m_dpb_output_delay_length_minus1;
  m[p + "time_offset_length"] = h.m_time_offset_length;
}

// Builds the map by expanding the parser's own field lists, so a field added to them is compared
// without a change here. The lines after the macros supply what the trace spells differently or
// prints with an index.
ValueMap SpsValues(const CmParsedVideoStreamUnitH264SequenceParameterSet& s) {
  ValueMap m;
#define KV_MAP(T, name, init) m[#name] = s.m_##name;
  KV_SPS_FIELDS_A(KV_MAP)
  KV_SPS_FIELDS_B(KV_MAP)
  KV_SPS_FIELDS_C(KV_MAP)
#undef KV_MAP
  m.erase("reserved_zero_4bits");
  // The parser keeps four bits in one field where the trace prints two flags and a two-bit rest. A
  // value of 12, binary 1100, gives 1 for set4, 1 for set5 and 0 for the rest.
  m["constraint_set4_flag"] = (s.m_reserved_zero_4bits >> 3) & 1;
  m["constraint_set5_flag"] = (s.m_reserved_zero_4bits >> 2) & 1;
  m["reserved_zero_2bits"] = s.m_reserved_zero_4bits & 3;
  // The same value under the name that the trace prints.
  m["max_num_ref_frames"] = s.m_num_ref_frames;
  m["gaps_in_frame_num_allowed_flag"] = s.m_gaps_in_frame_num_value_allowed_flag;
  for (uint32_t i = 0; i < s.ScalingListCount(); ++i)
    m["seq_scaling_list_present_flag[" + std::to_string(i) + "]"] = s.m_seq_scaling_list_present_flag[i];
  for (size_t i = 0; i < s.m_offset_for_ref_frame.size(); ++i)
    m["offset_for_ref_frame[" + std::to_string(i) + "]"] = s.m_offset_for_ref_frame[i];
  const auto& v = s.m_vui_parameters;
#define KV_MAP(T, name, init) m[#name] = v.m_##name;
  KV_VUI_FIELDS_A(KV_MAP)
#undef KV_MAP
  m["max_num_reorder_frames"] = v.m_num_reorder_frames;
  // Added just when present. Comparer depends on the missing keys to fall back to the plain name.
  if (v.m_nal_hrd_parameters_present_flag) AddHrd(m, "nal:", v.m_nal_hrd_parameters);
  if (v.m_vcl_hrd_parameters_present_flag) AddHrd(m, "vcl:", v.m_vcl_hrd_parameters);
  return m;
}

ValueMap PpsValues(const CmParsedVideoStreamUnitH264PictureParameterSet& p) {
  ValueMap m;
#define KV_MAP(T, name, init) m[#name] = p.m_##name;
  KV_PPS_FIELDS_A(KV_MAP)
  KV_PPS_FIELDS_B(KV_MAP)
  KV_PPS_FIELDS_C(KV_MAP)
#undef KV_MAP
  m["bottom_field_pic_order_in_frame_present_flag"] = p.m_pic_order_present_flag;
  m["num_ref_idx_l0_default_active_minus1"] = p.m_num_ref_idx_l0_active_minus1;
  m["num_ref_idx_l1_default_active_minus1"] = p.m_num_ref_idx_l1_active_minus1;
  // Generic over the element type, because these lists hold flags as well as numbers.
  auto list = [&m](const char* name, const auto& v) {
    for (size_t i = 0; i < v.size(); ++i) m[std::string(name) + "[" + std::to_string(i) + "]"] = v[i];
  };
  list("run_length_minus1", p.m_run_length_minus1);
  list("top_left", p.m_top_left);
  list("bottom_right", p.m_bottom_right);
  list("slice_group_id", p.m_slice_group_id);
  list("pic_scaling_list_present_flag", p.m_pic_scaling_list_present_flag);
  return m;
}

ValueMap SliceValues(const H264SliceHeader& h) {
  ValueMap m;
#define KV_MAP(T, name, init) m[#name] = h.m_##name;
  KV_SLICE_HEADER_FIELDS_A(KV_MAP)
  KV_SLICE_HEADER_FIELDS_B(KV_MAP)
#undef KV_MAP
  m["delta_pic_order_cnt[0]"] = h.m_delta_pic_order_cnt[0];
  m["delta_pic_order_cnt[1]"] = h.m_delta_pic_order_cnt[1];
  m["ref_pic_list_modification_flag_l0"] = h.m_ref_pic_list_reordering_flag_l0;
  m["ref_pic_list_modification_flag_l1"] = h.m_ref_pic_list_reordering_flag_l1;
  return m;
}

// A message of the plain base class yields an empty map. Its type and size are compared
// separately, and a payload field printed for it fails unless it is in the ignored set.
ValueMap MessageValues(const CmH264SupplementalEnhancementInformationMessage& msg) {
  ValueMap m;
  if (auto* bp = dynamic_cast<const CmH264SEIMessageBufferingPeriod*>(&msg)) {
    m["seq_parameter_set_id"] = bp->m_seq_parameter_set_id;
    for (size_t i = 0; i < bp->m_initial_cpb_removal_delay.size(); ++i) {
      m["initial_cpb_removal_delay[" + std::to_string(i) + "]"] = bp->m_initial_cpb_removal_delay[i];
      m["initial_cpb_removal_delay_offset[" + std::to_string(i) + "]"] = bp->m_initial_cpb_removal_delay_offset[i];
    }
  } else if (auto* pt = dynamic_cast<const CmH264SEIMessagePicTiming*>(&msg)) {
    m["cpb_removal_delay"] = pt->m_cpb_removal_delay;
    m["dpb_output_delay"] = pt->m_dpb_output_delay;
    m["pic_struct"] = pt->m_pic_struct;
    // Flags are entered but the timestamps behind them are not, so a stream with a flag set would
    // fail with "no value" for its timestamp fields.
    for (size_t i = 0; i < pt->m_clock_timestamp_flag.size(); ++i)
      m["clock_timestamp_flag[" + std::to_string(i) + "]"] = pt->m_clock_timestamp_flag[i];
  } else if (auto* ud = dynamic_cast<const CmH264SEIMessageUserDataUnregistered*>(&msg)) {
    for (size_t i = 0; i < 16; ++i) m["uuid_iso_iec_11578[" + std::to_string(i) + "]"] = ud->m_uuid_iso_iec_11578[i];
    for (size_t i = 0; i < ud->m_user_data_payload_byte.size(); ++i)
      m["user_data_payload_byte[" + std::to_string(i) + "]"] = ud->m_user_data_payload_byte[i];
  }
  return m;
}

// The list a run of delta_scale values codes (the scaling_list() rule).
void ExpectList(const CmH264ScalingList& list, const std::vector<int64_t>& deltas, const std::string& where) {
  // Both start at 8, as H.264 prescribes. A first delta of 8 gives entry 16; a following delta of
  // -16 gives next = 0, after which 16 is repeated to the end of the list and no more deltas are
  // read.
  int64_t last = 8, next = 8;
  size_t k = 0;
  bool use_default = false;
  for (uint32_t j = 0; j < list.GetSize(); ++j) {
    if (next != 0) {
      // Stops before reading past the end of the deltas, which means the trace coded fewer values
      // than the list size calls for.
      ASSERT_LT(k, deltas.size()) << where;
      // Adding 256 keeps the dividend from going negative: last 10 and delta -20 give 246, where a
      // plain remainder would give -10.
      next = (last + deltas[k++] + 256) % 256;
      // True when the very first delta leads to 0, that is, when it is -8. Since next then stays
      // 0, this line is not reached again and the flag survives; the entries are expected to be 8.
      use_default = j == 0 && next == 0;
    }
    const int64_t v = next == 0 ? last : next;
    EXPECT_EQ(list.GetValue(j), v) << where << " entry " << j;
    last = v;
  }
  // Deltas left over mean that the list ended earlier for this rule than for the trace.
  EXPECT_EQ(k, deltas.size()) << where;
  EXPECT_EQ(list.GetUseDefaultScalingMatrixFlag(), use_default) << where;
}

// Walks the fields of one traced unit and looks each up in a map built from the parsed unit. One
// object serves a whole stream, so its counter shows at the end how many values were really
// compared.
class Comparer {
 public:
  explicit Comparer(std::string where) : m_where(std::move(where)) {}

  // Returns void because ASSERT_LT leaves the function on failure. The trace unit and the parsed
  // unit must be the same unit of the stream; callers pair them by index.
  void Compare(const TraceUnit& t, const CmParsedVideoStreamUnitH264& u) {
    ValueMap m{{"nal_unit_type", u.nal_unit_type()}, {"nal_ref_idc", u.nal_ref_idc()}};
    const CmParsedVideoStreamUnitH264SequenceParameterSet* sps = nullptr;
    const CmParsedVideoStreamUnitH264PictureParameterSet* pps = nullptr;
    const CmParsedVideoStreamUnitH264SupplementalEnhancementInformation* sei = nullptr;
    // The branches store sps, pps or sei for use below: the first two tell finish_list where the
    // scaling lists are, the last switches on the message handling.
    if ((sps = dynamic_cast<const CmParsedVideoStreamUnitH264SequenceParameterSet*>(&u))) {
      Merge(m, SpsValues(*sps));
    } else if ((pps = dynamic_cast<const CmParsedVideoStreamUnitH264PictureParameterSet*>(&u))) {
      Merge(m, PpsValues(*pps));
    } else if (auto* s = dynamic_cast<const CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning*>(&u)) {
      Merge(m, SliceValues(s->GetSliceHeader()));
    } else if (auto* a = dynamic_cast<const CmParsedVideoStreamUnitH264AccessUnitDelimiter*>(&u)) {
      m["primary_pic_type"] = a->m_primary_pic_type;
    } else {
      sei = dynamic_cast<const CmParsedVideoStreamUnitH264SupplementalEnhancementInformation*>(&u);
    }

    std::string hrd_prefix;
    // Number of the list whose deltas are being collected, or -1 for none. Numbers 0 to 5 are 4x4
    // lists, 6 and up are 8x8 lists.
    int list_index = -1;
    std::vector<int64_t> deltas;
    // Checks the list that has just ended, if there is one. It runs at each field other than
    // delta_scale and once after the loop, since a list may be the last thing in a unit.
    auto finish_list = [&]() {
      if (list_index < 0) return;
      const CmH264ScalingList* l = nullptr;
      const auto& l4 = sps ? sps->m_ScalingList4x4 : pps->m_ScalingList4x4;
      const auto& l8 = sps ? sps->m_ScalingList8x8 : pps->m_ScalingList8x8;
      // The bounds tests turn a list missing from the parsed unit into a reported failure in place
      // of a read outside the vector. Number 7, for instance, is entry 1 of the 8x8 lists.
      if (list_index < 6 && static_cast<size_t>(list_index) < l4.size()) l = &l4[list_index];
      if (list_index >= 6 && static_cast<size_t>(list_index - 6) < l8.size()) l = &l8[list_index - 6];
      if (!l)
        ADD_FAILURE() << m_where << ": no scaling list " << list_index;
      else
        ExpectList(*l, deltas, m_where + " scaling list " + std::to_string(list_index));
      list_index = -1;
      deltas.clear();
    };
    int64_t accumulated = 0, payload_type = 0;
    int message = -1;
    for (const auto& f : t.fields) {
      const std::string base = BaseName(f.name);
      if (base == "delta_scale") {
        deltas.push_back(f.value);
        continue;
      }
      // Has to come before the next present flag is looked at, or that flag would overwrite
      // list_index and the collected deltas would be checked against the wrong list.
      finish_list();
      // A flag of 1 opens a list. The number starts one character after the base name, behind the
      // bracket, and atoi stops at the closing one.
      if ((base == "seq_scaling_list_present_flag" || base == "pic_scaling_list_present_flag") && f.value)
        list_index = std::atoi(f.name.c_str() + base.size() + 1);
      if (sps) {
        // The present flag comes just before its parameter block, so it switches the prefix for
        // the fields that follow. low_delay_hrd_flag stands after both blocks and ends the
        // prefixed part.
        if (f.name == "nal_hrd_parameters_present_flag") hrd_prefix = "nal:";
        if (f.name == "vcl_hrd_parameters_present_flag") hrd_prefix = "vcl:";
        if (f.name == "low_delay_hrd_flag") hrd_prefix.clear();
      }
      if (sei) {
        // Type and size are coded as a run of 255 bytes plus a last byte. A size of 300 appears as
        // one ff_byte and a last byte of 45: 255 + 45 = 300.
        if (f.name == "ff_byte") {
          accumulated += 255;
          continue;
        }
        if (f.name == "last_payload_type_byte") {
          payload_type = accumulated + f.value;
          // Cleared so that the size, which follows the type, starts its own sum.
          accumulated = 0;
          continue;
        }
        if (f.name == "last_payload_size_byte") {
          const int64_t size = accumulated + f.value;
          accumulated = 0;
          // The size is the last part of a message header, so this is where the next parsed
          // message begins.
          ++message;
          ASSERT_LT(static_cast<size_t>(message), sei->GetMessageCount()) << m_where;
          const auto& msg = sei->GetMessage(message);
          EXPECT_EQ(msg.payloadType(), payload_type) << m_where;
          EXPECT_EQ(msg.payloadSize(), size) << m_where;
          // Replaces the map, so the payload fields that follow are checked against this message
          // and not an earlier one. The two unit header values are put back because the new map
          // lacks them.
          m = MessageValues(msg);
          m["nal_unit_type"] = u.nal_unit_type();
          m["nal_ref_idc"] = u.nal_ref_idc();
          continue;
        }
      }
      std::string key = f.name;
      // Uses the prefix when such a key exists and the plain name otherwise. This lets the present
      // flags themselves be found, and it makes a prefix left standing harmless when its block is
      // absent.
      if (!hrd_prefix.empty() && m.count(hrd_prefix + key)) key = hrd_prefix + key;
      const auto it = m.find(key);
      if (it != m.end()) {
        EXPECT_EQ(it->second, f.value) << m_where << " (" << t.title << "): " << f.name;
        ++m_compared;
      } else if (!Ignored().count(base)) {
        ADD_FAILURE() << m_where << " (" << t.title << "): no value for " << f.name;
      }
    }
    finish_list();
    if (sei) {
      // Messages that the parser found and the trace did not would otherwise go unnoticed. With no
      // message, -1 + 1 = 0 is compared with the count.
      EXPECT_EQ(static_cast<size_t>(message + 1), sei->GetMessageCount()) << m_where;
    }
  }

  size_t compared() const { return m_compared; }

 private:
  // insert keeps entries that are already there, so the type and reference values taken from the
  // unit itself win over a key of the same name.
  static void Merge(ValueMap& to, const ValueMap& from) { to.insert(from.begin(), from.end()); }
  std::string m_where;
  size_t m_compared = 0;
};

class OracleStream : public testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(OracleStream, EveryHeaderValueMatchesTheTrace) {
  const std::string name = GetParam();
  const auto bytes = ReadBytes(StreamPath(name, ".264"));
  ASSERT_FALSE(bytes.empty()) << name;
  const auto trace = ReadTrace(StreamPath(name, ".trace"));
  const auto chunks = SplitAnnexB(bytes.data(), bytes.size());
  // The loop below pairs chunk i with trace unit i, so unequal counts have to stop the test here.
  ASSERT_EQ(chunks.size(), trace.size()) << name;

  std::ifstream frames_in(StreamPath(name, ".frames"));
  std::string line;
  ASSERT_TRUE(std::getline(frames_in, line));
  unsigned coded_width = 0, coded_height = 0;
  // The first line of the .frames file is the coded size as "width,height"; the frames follow, one
  // per line.
  ASSERT_EQ(std::sscanf(line.c_str(), "%u,%u", &coded_width, &coded_height), 2) << line;
  size_t frames = 0, key_frames = 0;
  while (std::getline(frames_in, line))
    if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      ++frames;
      // A frame line starts with its key frame flag, so the comparison adds 1 for a key frame and
      // 0 for another.
      key_frames += line[0] == '1';
    }

  CmVideoParserH264 parser;
  CmVideoParserParameters p;
  // Outside mode 0 a missing zero_byte refuses the unit and sequence errors throw, so the
  // assertion on ParseUnit also checks the unit order.
  p.m_mode = 1;
  // Without kept units info.m_unit would have nothing to compare or dump.
  p.m_keep_units = true;
  p.m_copy_user_data = true;
  p.m_report_picture_size = true;
  parser.SetParameters(p);
  CmParsedUnitInfo info;
  Comparer comparer(name);
  size_t access_units = 0, idr_access_units = 0;
  bool idr_in_current = false;
  for (size_t i = 0; i < chunks.size(); ++i) {
    const std::string where = name + " unit " + std::to_string(i);
    // info is reused for the whole stream, and a unit that does not set these two would show the
    // values of an earlier one.
    info.m_is_idr = false;
    info.m_picture_size.reset();
    CmByteSource src(bytes.data() + chunks[i].m_offset, chunks[i].m_size);
    ASSERT_TRUE(parser.ParseUnit(src, info)) << where;
    ASSERT_TRUE(info.m_unit) << where;
    const auto& unit = static_cast<const CmParsedVideoStreamUnitH264&>(*info.m_unit);
    comparer.Compare(trace[i], unit);
    // Position 0 is counted as the start of an access unit. The flag collected so far belongs to
    // the one that has just ended, so it is added and cleared before this unit is looked at; the
    // first time it adds 0.
    if (info.m_access_unit_position == 0) {
      ++access_units;
      idr_access_units += idr_in_current;
      idr_in_current = false;
    }
    // Kept after the block above, so that an IDR slice which itself opens an access unit counts
    // for the new one. Several IDR slices in one picture still count once.
    if (info.m_is_idr) idr_in_current = true;
    if (unit.nal_unit_type() == 1 || unit.nal_unit_type() == 5) {
      ASSERT_TRUE(info.m_picture_size) << where;
      EXPECT_EQ(info.m_picture_size->m_width, coded_width) << where;
      EXPECT_EQ(info.m_picture_size->m_height, coded_height) << where;
    }
    // A parsed unit's dump reads back into an equal unit.
    std::stringstream ss;
    unit.Dump(ss);
    auto back = LoadUnit(ss);
    ASSERT_TRUE(back) << where;
    EXPECT_TRUE(back->Equals(unit)) << where;
  }
  // The last access unit has no successor to close it, so its flag is added here.
  idr_access_units += idr_in_current;
  EXPECT_EQ(access_units, frames) << name;
  EXPECT_EQ(idr_access_units, key_frames) << name;
  // Guards against a test that passes because next to nothing was looked up.
  EXPECT_GT(comparer.compared(), 100u) << name;
}

INSTANTIATE_TEST_SUITE_P(Streams, OracleStream, testing::ValuesIn(kStreams),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// Truncated and bit-flipped units of the same streams: accepted, refused, or one of the
// parser's codes, in every mode; never anything else.
TEST(OracleCorpus, DamagedUnitsGiveCodesNeverCrashes) {
  // A fixed seed makes the damage the same on each run, so a failure can be repeated. The shift
  // drops the low bits, which in a generator of this kind repeat after very few steps.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  size_t errors = 0, parsed = 0;
  for (const char* name : kStreams) {
    const auto bytes = ReadBytes(StreamPath(name, ".264"));
    ASSERT_FALSE(bytes.empty()) << name;
    const auto chunks = SplitAnnexB(bytes.data(), bytes.size());
    // Each mode gets a fresh parser, so stored parameter sets do not carry over from one mode or
    // stream to the next.
    for (unsigned mode = 0; mode < 3; ++mode) {
      CmVideoParserH264 parser;
      CmVideoParserParameters p;
      p.m_mode = mode;
      // Units are kept in one mode and dropped in the others, so both settings meet damaged input.
      p.m_keep_units = mode == 1;
      p.m_copy_user_data = true;
      p.m_report_picture_size = true;
      parser.SetParameters(p);
      CmParsedUnitInfo info;
      for (const auto& c : chunks) {
        std::vector<uint8_t> unit(bytes.begin() + c.m_offset, bytes.begin() + c.m_offset + c.m_size);
        std::vector<std::vector<uint8_t>> variants;
        // Prefixes of one to six sevenths: a unit of 70 bytes is cut to 10, 20 and so on up to 60.
        // The division rounds down, so a unit of fewer than 7 bytes also yields an empty source.
        for (int k = 1; k <= 6; ++k) variants.emplace_back(unit.begin(), unit.begin() + unit.size() * k / 7);
        for (int k = 0; k < 10; ++k) {
          auto v = unit;
          // Picks one bit of the whole chunk, start code included. Bit 13 lies in byte 1 under the
          // mask 0x80 >> 5 = 0x04.
          const size_t bit = next() % (v.size() * 8);
          v[bit / 8] ^= static_cast<uint8_t>(0x80 >> (bit % 8));
          variants.push_back(v);
        }
        variants.push_back(unit);  // the original keeps the state moving through the stream
        for (const auto& v : variants) {
          CmByteSource src(v);
          try {
            parser.ParseUnit(src, info);
            // Counts calls that returned, whether with true or false; the return value is not
            // examined.
            ++parsed;
          } catch (const CmVideoParserError& e) {
            const int code = e.GetCodeValue();
            // Another code fails here. An exception of another type is not caught, so it fails the
            // test as well.
            EXPECT_TRUE(code == 1 || code == 3 || code == 4 || code == 5) << code;
            ++errors;
          }
        }
      }
    }
  }
  EXPECT_GT(errors, 0u);
  EXPECT_GT(parsed, 0u);
}

namespace {

using h264test::BitWriter;
using h264test::Unit;

void Append(std::vector<uint8_t>& out, const std::vector<uint8_t>& unit) {
  for (uint8_t b : unit) out.push_back(b);
}

// Slice data after a header: a few coded bits; the trace reads no further than the header.
void SliceData(BitWriter& w) { w.Bit(true).U(0x5A, 8).U(0x3C, 8).Trailing(); }

// What libx264 never writes: slice groups of map types 6 and 4 (whose change cycle needs the
// exact width), poc type 1 with an escape inside the SPS, a non-IDR switch to another PPS of
// the same SPS, long-term references with reordering and every memory-control command.
std::vector<uint8_t> WriterStream() {
  std::vector<uint8_t> s;
  {
    BitWriter w;
    // Profile 66, level 30, SPS 0. The second last value makes frame_num 4 bits wide in the slices
    // below, and the last one selects picture order count type 1.
    w.U(66, 8).U(0xC0, 8).U(30, 8).UE(0).UE(0).UE(1);
    // -8388608 becomes the unsigned code 16777216, written as 24 zero bits, a one, 23 zero bits
    // and a one. Runs that long produce the zero bytes that Unit has to escape.
    w.Bit(false).SE(-8388608).SE(0).UE(2).SE(3).SE(-2);  // the large offset codes 00 00 0x
    // Width 4 + 1 and height 2 + 1 in macroblocks give 15 map units, the number that the slice
    // group maps below depend on.
    w.UE(4).Bit(false).UE(4).UE(2).Bit(true).Bit(true).Bit(false).Bit(false).Trailing();
    Append(s, Unit(3, 7, w.Bytes()));
  }
  {
    BitWriter w;  // PPS 2 without slice groups and an IDR picture on it: ffmpeg's decoder, which
                  // has no slice groups, learns the picture size from this one
    w.UE(2).UE(0).Bit(false).Bit(false).UE(0).UE(0).UE(0).Bit(false).U(0, 2).SE(0).SE(0).SE(0);
    // The first of these bits says that slices carry no deblocking fields, so the IDR slice below
    // ends its header with the quantiser delta.
    w.Bit(false).Bit(false).Bit(false).Trailing();
    Append(s, Unit(3, 8, w.Bytes()));
    BitWriter i;
    // Its idr_pic_id is 1 and that of the next IDR slice is 0, as H.264 wants consecutive IDR
    // pictures to differ in this value.
    i.UE(0).UE(7).UE(2).U(0, 4).UE(1).SE(0).Bit(false).Bit(false).SE(0);
    SliceData(i);
    Append(s, Unit(3, 5, i.Bytes()));
  }
  {
    BitWriter w;  // PPS 0: three groups, explicit map of 15 map units
    w.UE(0).UE(0).Bit(false).Bit(false).UE(2).UE(6).UE(14);
    // Three groups need 2 bits for each id. The ids run 0, 1, 2, 0 and so on through the 15 map
    // units.
    for (int k = 0; k < 15; ++k) w.U(k % 3, 2);
    // The first value sets two default l0 entries. The first bit of the last three turns the
    // deblocking fields on, which is why slices on this PPS carry three more values.
    w.UE(1).UE(0).Bit(false).U(0, 2).SE(0).SE(0).SE(1).Bit(true).Bit(false).Bit(false).Trailing();
    Append(s, Unit(3, 8, w.Bytes()));
  }
  {
    BitWriter w;  // PPS 1: box-out map, change rate 4
    // Map type 4 is followed by a direction flag and the change rate minus 1, so 3 stands for a
    // rate of 4.
    w.UE(1).UE(0).Bit(false).Bit(false).UE(1).UE(4).Bit(true).UE(3);
    w.UE(0).UE(0).Bit(false).U(0, 2).SE(2).SE(0).SE(-1).Bit(true).Bit(false).Bit(false).Trailing();
    Append(s, Unit(3, 8, w.Bytes()));
  }
  {
    BitWriter w;  // IDR slice on PPS 1, marked long-term
    w.UE(0).UE(7).UE(1).U(0, 4).UE(0).SE(0);
    w.Bit(false).Bit(true);  // no_output_of_prior_pics_flag, long_term_reference_flag
    w.SE(-2).UE(0).SE(1).SE(-1);
    // The quotient has to stay exact: 3.75 + 1 = 4.75 needs 3 bits, while rounding 15 / 4 down to
    // 3 would give 2.
    w.U(3, 3);  // slice_group_change_cycle: Ceil(Log2(15 / 4 + 1)) = 3 bits
    SliceData(w);
    Append(s, Unit(3, 5, w.Bytes()));
  }
  {
    BitWriter w;  // P slice on PPS 0 (same SPS), reordering and memory-control commands
    w.UE(0).UE(5).UE(0).U(1, 4).SE(2);
    w.Bit(true).UE(1);                        // num_ref_idx override, l0 = 2 entries
    w.Bit(true).UE(2).UE(0).UE(0).UE(0).UE(3);  // reordering: long-term 0, short-term diff 1, end
    // Commands 1, 2, 3, 4 and 6 with their operands, closed by 0. They are present because the
    // unit is written with a nonzero nal_ref_idc.
    w.Bit(true).UE(1).UE(0).UE(2).UE(0).UE(3).UE(0).UE(1).UE(4).UE(2).UE(6).UE(1).UE(0);
    // The leading 3 is the slice_qp_delta that the test reads back at its end. No change cycle
    // follows, as map type 6 has none.
    w.SE(3).UE(0).SE(2).SE(-1);
    SliceData(w);
    Append(s, Unit(2, 1, w.Bytes()));
  }
  return s;
}

}  // namespace

TEST(OracleWriter, HandMadeStreamMatchesTheTrace) {
  const std::vector<uint8_t> bytes = WriterStream();
  const std::string path = StreamPath("writer_fmo", ".264");
  {
    // The inner scope closes the stream, so the bytes are on disk before ffmpeg opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The escape really sits inside the SPS.
  const auto chunks = SplitAnnexB(bytes.data(), bytes.size());
  // One SPS, three PPS and three slices.
  ASSERT_EQ(chunks.size(), 7u);
  bool escaped = false;
  // Starts at the third byte so that the two bytes looked back at lie inside the chunk.
  for (size_t i = chunks[0].m_offset + 2; i + 1 < chunks[0].m_offset + chunks[0].m_size; ++i)
    escaped |= bytes[i] == 3 && bytes[i - 1] == 0 && bytes[i - 2] == 0;
  ASSERT_TRUE(escaped);

  const std::string trace_path = StreamPath("writer_fmo", ".trace");
  const std::string command = "ffmpeg -nostdin -nostats -hide_banner -loglevel info -i '" + path +
                              "' -c copy -bsf:v trace_headers -f null - 2>&1 | grep '^\\[trace_headers' | "
                              "sed 's/^\\[trace_headers[^]]*\\] //' > '" + trace_path + "'";
  // The shell returns the status of the last command in the pipe, sed, so a failure inside ffmpeg
  // does not show here. The unit count and the search for "Failed" below cover that.
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto trace = ReadTrace(trace_path);
  ASSERT_EQ(trace.size(), chunks.size());
  {  // ffmpeg read every unit to its end
    std::ifstream in(trace_path);
    std::string line;
    while (std::getline(in, line)) EXPECT_EQ(line.find("Failed"), std::string::npos) << line;
  }

  CmVideoParserH264 parser;
  CmVideoParserParameters p;
  p.m_mode = 1;
  p.m_keep_units = true;
  parser.SetParameters(p);
  CmParsedUnitInfo info;
  Comparer comparer("writer_fmo");
  for (size_t i = 0; i < chunks.size(); ++i) {
    CmByteSource src(bytes.data() + chunks[i].m_offset, chunks[i].m_size);
    ASSERT_TRUE(parser.ParseUnit(src, info)) << i;
    comparer.Compare(trace[i], static_cast<const CmParsedVideoStreamUnitH264&>(*info.m_unit));
  }
  // After the loop info still holds the last unit, the P slice.
  const auto& h = static_cast<const CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning&>(*info.m_unit);
  EXPECT_EQ(h.GetSliceHeader().slice_qp_delta(), 3);
  EXPECT_GT(comparer.compared(), 60u);
}

// User data of fewer than 16 bytes cannot hold its UUID: ffmpeg's reader refuses such a
// message, and so does the parser (marked irregular), in every mode.
TEST(OracleWriter, ShortUserDataRefusedLikeFfmpeg) {
  auto bytes = ReadBytes(StreamPath("baseline", ".264"));
  ASSERT_FALSE(bytes.empty());
  auto chunks = SplitAnnexB(bytes.data(), bytes.size());
  size_t idr = 0;
  while (idr < chunks.size() && (bytes[chunks[idr].m_start_code + 3] & 0x1F) != 5) ++idr;
  ASSERT_LT(idr, chunks.size());
  BitWriter w;
  // Payload type 5 with a declared size of 10, six bytes short of a UUID. The payload bytes match
  // the declared size, so the length is what is tested and not a truncated unit.
  w.Byte(5).Byte(10);
  for (int i = 1; i <= 10; ++i) w.Byte(static_cast<uint8_t>(i));
  w.Trailing();
  const auto sei = Unit(0, 6, w.Bytes());
  // The new unit goes in front of the IDR slice and takes over its index, so idr names the SEI
  // from here on.
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(chunks[idr].m_offset), sei.begin(), sei.end());
  const std::string path = StreamPath("writer_short_user_data", ".264");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const std::string log = StreamPath("writer_short_user_data", ".log");
  const std::string command = "ffmpeg -nostdin -nostats -hide_banner -i '" + path +
                              "' -c copy -bsf:v trace_headers -f null - > '" + log + "' 2>&1";
  std::system(command.c_str());  // ffmpeg ends with an error here; its log is what counts
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Invalid SEI user data unregistered payload"), std::string::npos) << text;

  // Split again, because the insertion shifted the later offsets and added a unit.
  chunks = SplitAnnexB(bytes.data(), bytes.size());
  for (unsigned mode = 0; mode < 3; ++mode) {
    CmVideoParserH264 parser;
    CmVideoParserParameters p;
    p.m_mode = mode;
    p.m_copy_user_data = true;
    parser.SetParameters(p);
    CmParsedUnitInfo info;
    size_t refused = 0;
    for (size_t i = 0; i < chunks.size(); ++i) {
      // Cleared for each unit so that the checks below see what this call set, not what an earlier
      // unit left in the reused info.
      info.m_irregular = false;
      info.m_user_data.reset();
      CmByteSource src(bytes.data() + chunks[i].m_offset, chunks[i].m_size);
      const bool ok = parser.ParseUnit(src, info);
      if (i == idr) {
        EXPECT_FALSE(ok) << mode;
        EXPECT_TRUE(info.m_irregular) << mode;
        EXPECT_FALSE(info.m_user_data) << mode;
        ++refused;
      } else {
        // Units after the refused message must still parse, which shows that the refusal does not
        // upset the parser's state.
        EXPECT_TRUE(ok) << mode << " unit " << i;
      }
    }
    // Proves that the loop reached the inserted unit and that its checks ran.
    EXPECT_EQ(refused, 1u);
  }
}
