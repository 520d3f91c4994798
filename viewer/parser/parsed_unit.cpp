/*
 * Compares parsed H.264 units, writes them as text and reads them back, and maps a nal_unit_type
 * to its unit class. Dump writes the two header values, then the class heading and the unit's own
 * fields. LoadUnit reads the header values, gets a matching object from CreateUnitForType, sets
 * the values on it and passes the stream to its Load. Each Load therefore begins at the class
 * heading and must read fields in the order in which Dump wrote them. Equality rests on SameUnit,
 * which requires the same dynamic class and equal header values before own fields are compared.
 */
#include "parsed_unit.h"

#include <typeinfo>

#include "parameter_sets.h"
#include "sei_units.h"

namespace NmMediaProcessing {

using namespace DumpText;

namespace {
// The headings contain no spaces, and the loaders pass each with one SkipWord call, so a changed
// heading should stay a single word.
const char kNalHeader[] = "========NAL=Unit=Header=Content==============";
const char kSliceHeader[] = "========Slice=Header=Content=================";
}  // namespace

bool CmParsedVideoStreamUnitH264::Equals(const ImParsedVideoStreamUnit& other) const {
  return SameUnit<CmParsedVideoStreamUnitH264>(other) != nullptr;
}

void CmParsedVideoStreamUnitH264::Dump(std::ostream& os) const {
  Header(os, kNalHeader);
  Value(os, "m_nal_unit_type", m_nal_unit_type);
  Value(os, "m_nal_ref_idc", m_nal_ref_idc);
}

bool H264SliceHeader::Equals(const H264SliceHeader& o) const {
  // Each field list expands to further && terms, which is why the expression starts with true and
  // no operator stands next to the lists.
  return true KV_SLICE_HEADER_FIELDS_A(KV_FIELD_EQUAL) && m_delta_pic_order_cnt[0] == o.m_delta_pic_order_cnt[0] &&
         m_delta_pic_order_cnt[1] == o.m_delta_pic_order_cnt[1] KV_SLICE_HEADER_FIELDS_B(KV_FIELD_EQUAL);
}

// The two array elements are not in the field lists, so Equals, Dump and Load each name them by
// hand. Dump and Load must keep the same sequence: list A, the two elements, list B.
void H264SliceHeader::Dump(std::ostream& os) const {
  Header(os, kSliceHeader);
  KV_SLICE_HEADER_FIELDS_A(KV_FIELD_DUMP)
  Value(os, "m_delta_pic_order_cnt[0]", m_delta_pic_order_cnt[0]);
  Value(os, "m_delta_pic_order_cnt[1]", m_delta_pic_order_cnt[1]);
  KV_SLICE_HEADER_FIELDS_B(KV_FIELD_DUMP)
}

void H264SliceHeader::Load(std::istream& is) {
  SkipWord(is);
  KV_SLICE_HEADER_FIELDS_A(KV_FIELD_LOAD)
  ReadValue(is, m_delta_pic_order_cnt[0]);
  ReadValue(is, m_delta_pic_order_cnt[1]);
  KV_SLICE_HEADER_FIELDS_B(KV_FIELD_LOAD)
}

// For units without fields of their own: SameUnit alone decides equality, and Load has just the
// heading to pass, since LoadUnit has already read the header values.
#define KV_DEFINE_PLAIN_UNIT(Class, word)                                  \
  bool Class::Equals(const ImParsedVideoStreamUnit& other) const {         \
    return SameUnit<Class>(other) != nullptr;                              \
  }                                                                        \
  void Class::Dump(std::ostream& os) const {                               \
    CmParsedVideoStreamUnitH264::Dump(os);                                 \
    Header(os, word);                                                      \
  }                                                                        \
  void Class::Load(std::istream& is) { SkipWord(is); }

KV_DEFINE_PLAIN_UNIT(CmParsedVideoStreamUnitH264Unspecified, "========Unspecified=Content=================")
KV_DEFINE_PLAIN_UNIT(CmParsedVideoStreamUnitH264EndOfSequence, "========End=Of=Sequence=Content=============")
KV_DEFINE_PLAIN_UNIT(CmParsedVideoStreamUnitH264EndOfStream, "========End=Of=Stream=Content===============")
KV_DEFINE_PLAIN_UNIT(CmParsedVideoStreamUnitH264FillerData, "========Filler=Data=Content=================")
KV_DEFINE_PLAIN_UNIT(CmParsedVideoStreamUnitH264Reserved, "========Reserved=Content====================")

bool CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning::Equals(const ImParsedVideoStreamUnit& other) const {
  const auto* o = SameUnit<CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning>(other);
  // A different class or header value makes o null, and && then stops before it is dereferenced.
  return o && m_slice_header.Equals(o->m_slice_header);
}

void CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning::Dump(std::ostream& os) const {
  CmParsedVideoStreamUnitH264::Dump(os);
  Header(os, "========Slice=Layer=Without=Part.=Content====");
  m_slice_header.Dump(os);
}

void CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning::Load(std::istream& is) {
  // Passes this unit's heading only; the slice header has a heading of its own, which its Load
  // passes.
  SkipWord(is);
  m_slice_header.Load(is);
}

bool CmParsedVideoStreamUnitH264SliceDataPartitionA::Equals(const ImParsedVideoStreamUnit& other) const {
  const auto* o = SameUnit<CmParsedVideoStreamUnitH264SliceDataPartitionA>(other);
  return o && m_slice_id == o->m_slice_id && m_slice_header.Equals(o->m_slice_header);
}

// The dump puts m_slice_id ahead of the slice header, although the parser reads it after the
// header. Load follows the dump's order, not the stream's.
void CmParsedVideoStreamUnitH264SliceDataPartitionA::Dump(std::ostream& os) const {
  CmParsedVideoStreamUnitH264::Dump(os);
  Header(os, "========Slice=Data=Partition=A=Content======");
  Value(os, "m_slice_id", m_slice_id);
  m_slice_header.Dump(os);
}

void CmParsedVideoStreamUnitH264SliceDataPartitionA::Load(std::istream& is) {
  SkipWord(is);
  ReadValue(is, m_slice_id);
  m_slice_header.Load(is);
}

// B and C share this method and their fields, but the typeid test means a B never equals a C, even
// when all values match.
bool CmParsedVideoStreamUnitH264SliceDataPartitionBC::Equals(const ImParsedVideoStreamUnit& other) const {
  if (typeid(*this) != typeid(other)) return false;
  const auto* o = SameUnit<CmParsedVideoStreamUnitH264SliceDataPartitionBC>(other);
  return o && m_slice_id == o->m_slice_id && m_colour_plane_id == o->m_colour_plane_id &&
         m_redundant_pic_cnt == o->m_redundant_pic_cnt;
}

// The heading passed in tells a B dump from a C dump for a reader, but Load skips it; on reload
// the class is chosen by the nal_unit_type in the header section.
void CmParsedVideoStreamUnitH264SliceDataPartitionBC::DumpOwn(std::ostream& os, const char* word) const {
  CmParsedVideoStreamUnitH264::Dump(os);
  Header(os, word);
  Value(os, "m_slice_id", m_slice_id);
  Value(os, "m_colour_plane_id", m_colour_plane_id);
  Value(os, "m_redundant_pic_cnt", m_redundant_pic_cnt);
}

void CmParsedVideoStreamUnitH264SliceDataPartitionBC::Load(std::istream& is) {
  SkipWord(is);
  ReadValue(is, m_slice_id);
  ReadValue(is, m_colour_plane_id);
  ReadValue(is, m_redundant_pic_cnt);
}

void CmParsedVideoStreamUnitH264SliceDataPartitionB::Dump(std::ostream& os) const {
  DumpOwn(os, "========Slice=Data=Partition=B=Content======");
}

void CmParsedVideoStreamUnitH264SliceDataPartitionC::Dump(std::ostream& os) const {
  DumpOwn(os, "========Slice=Data=Partition=C=Content======");
}

bool CmParsedVideoStreamUnitH264AccessUnitDelimiter::Equals(const ImParsedVideoStreamUnit& other) const {
  const auto* o = SameUnit<CmParsedVideoStreamUnitH264AccessUnitDelimiter>(other);
  return o && m_primary_pic_type == o->m_primary_pic_type;
}

void CmParsedVideoStreamUnitH264AccessUnitDelimiter::Dump(std::ostream& os) const {
  CmParsedVideoStreamUnitH264::Dump(os);
  Header(os, "========Access=Unit=Delimiter=Content=======");
  Value(os, "m_primary_pic_type", m_primary_pic_type);
}

void CmParsedVideoStreamUnitH264AccessUnitDelimiter::Load(std::istream& is) {
  SkipWord(is);
  ReadValue(is, m_primary_pic_type);
}

// Types 1, 5 and 19 share a class because all three begin with the same slice header. The new unit
// still has 9999 in both header fields, so the caller must set them.
std::unique_ptr<CmParsedVideoStreamUnitH264> CreateUnitForType(uint32_t type) {
  switch (type) {
    case 0:
      return std::make_unique<CmParsedVideoStreamUnitH264Unspecified>();
    case 1:
    case 5:
    case 19:
      return std::make_unique<CmParsedVideoStreamUnitH264SliceLayerWithoutPartitioning>();
    case 2:
      return std::make_unique<CmParsedVideoStreamUnitH264SliceDataPartitionA>();
    case 3:
      return std::make_unique<CmParsedVideoStreamUnitH264SliceDataPartitionB>();
    case 4:
      return std::make_unique<CmParsedVideoStreamUnitH264SliceDataPartitionC>();
    case 6:
      return std::make_unique<CmParsedVideoStreamUnitH264SupplementalEnhancementInformation>();
    case 7:
      return std::make_unique<CmParsedVideoStreamUnitH264SequenceParameterSet>();
    case 8:
      return std::make_unique<CmParsedVideoStreamUnitH264PictureParameterSet>();
    case 9:
      return std::make_unique<CmParsedVideoStreamUnitH264AccessUnitDelimiter>();
    case 10:
      return std::make_unique<CmParsedVideoStreamUnitH264EndOfSequence>();
    case 11:
      return std::make_unique<CmParsedVideoStreamUnitH264EndOfStream>();
    case 12:
      return std::make_unique<CmParsedVideoStreamUnitH264FillerData>();
    case 13:
      return std::make_unique<CmParsedVideoStreamUnitH264SequenceParameterSetExtension>();
    default:
      // Types 14 to 18 and 20 to 23 arrive here as reserved. Types 24 to 31 are unspecified, like
      // 0, and larger values, 9999 among them, have no class.
      if (type < 24) return std::make_unique<CmParsedVideoStreamUnitH264Reserved>();
      if (type < 32) return std::make_unique<CmParsedVideoStreamUnitH264Unspecified>();
      return nullptr;
  }
}

std::unique_ptr<CmParsedVideoStreamUnitH264> LoadUnit(std::istream& is) {
  SkipWord(is);
  uint32_t type = 9999, ref = 9999;
  ReadValue(is, type);
  ReadValue(is, ref);
  // Tested before type is used: 0 is a valid type, so the number alone could not show that a read
  // failed.
  if (!is) return nullptr;
  auto unit = CreateUnitForType(type);
  if (!unit) return nullptr;
  // The Load methods here do not read the header values, so without these two calls the unit would
  // dump and compare with 9999.
  unit->set_nal_unit_type(type);
  unit->set_nal_ref_idc(ref);
  // The unit is returned whatever Load met, so a caller that needs a complete one has to look at
  // the state of the stream as well.
  unit->Load(is);
  return unit;
}

}  // namespace NmMediaProcessing
