// The error classes of the viewer's and the plug-in's libraries. Each adds one
// code that its description does not show, except the CmGenericError family.
#pragma once

#include "NmError/Error.h"

namespace NmTimeStamp {
class CmTimeError : public NmError::CmCodedError<CmTimeError> {
public:
    using CmCodedError::CmCodedError;
};
}  // namespace NmTimeStamp

namespace NmThread {
class CmThreadError : public NmError::CmCodedError<CmThreadError> {
public:
    using CmCodedError::CmCodedError;
};
class CmConditionVariableError : public NmError::CmCodedError<CmConditionVariableError> {
public:
    using CmCodedError::CmCodedError;
};
// The plug-in's mutex.
class CmMutexError : public NmError::CmCodedError<CmMutexError> {
public:
    using CmCodedError::CmCodedError;
};
}  // namespace NmThread

namespace NmSocket {
class CmSocketError : public NmError::CmCodedError<CmSocketError> {
public:
    using CmCodedError::CmCodedError;
};
}  // namespace NmSocket

namespace NmLibrary {
class CmLibraryError : public NmError::CmCodedError<CmLibraryError> {
public:
    using CmCodedError::CmCodedError;
};
}  // namespace NmLibrary

namespace NmMediaProcessing {

class CmMediaProcessingError : public NmError::CmError {
public:
    using CmError::CmError;
    NmError::CmError* Clone() const override { return new CmMediaProcessingError(*this); }
};

// Own code of the static image allocator's error (its base integrity code is 2).
struct CmStaticImageAllocationErrorCode : NmError::CmErrorCode {
    enum : std::int32_t { kAllocationMismatch = 1 };
    using CmErrorCode::CmErrorCode;
};

// Errors of the H.264 stream parser.
struct CmVideoParserErrorCode : NmError::CmErrorCode {
    enum : std::int32_t {
        kOutOfRange = 1,        // element out of legal range, missing parameter set, unsupported payload
        kBadFraming = 3,        // Annex B or unit length
        kGolombTooLong = 4,
        kAccessUnitOrder = 5,
    };
    using CmErrorCode::CmErrorCode;
};

using CmStaticImageAllocationError =
    NmError::CmGenericErrorWithBaseErrorCode<CmStaticImageAllocationErrorCode, NmError::CmIntegrityError,
                                             NmError::CmIntegrityErrorCode::kArgumentOutOfRange>;
using CmVideoParserError = NmError::CmGenericError<CmVideoParserErrorCode, CmMediaProcessingError>;

}  // namespace NmMediaProcessing
