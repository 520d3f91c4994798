// The H.264 stream parser: one Annex B network unit per call.
#pragma once

#include <memory>

#include "byte_source.h"
#include "parser_errors.h"
#include "parser_types.h"

namespace NmMediaProcessing {

class ImVideoParser {
 public:
  virtual void Reset() = 0;
  virtual bool ParseUnit(const CmByteSource& source, CmParsedUnitInfo& info) = 0;
  virtual void SetParameters(CmVideoParserParameters parameters) = 0;
  virtual ~ImVideoParser() = default;
};

class CmVideoParserH264Implementation;

class CmVideoParserH264 : public ImVideoParser {
 public:
  CmVideoParserH264();
  ~CmVideoParserH264() override;
  CmVideoParserH264(const CmVideoParserH264&) = delete;
  CmVideoParserH264& operator=(const CmVideoParserH264&) = delete;

  void Reset() override;
  bool ParseUnit(const CmByteSource& source, CmParsedUnitInfo& info) override;
  void SetParameters(CmVideoParserParameters parameters) override;

  // The implementation, for callers that read the stored parameter sets.
  const CmVideoParserH264Implementation& GetImplementation() const { return *m_implementation; }

 private:
  std::unique_ptr<CmVideoParserH264Implementation> m_implementation;
};

}  // namespace NmMediaProcessing
