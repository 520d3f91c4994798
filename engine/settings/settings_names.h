// Name tables of the enumerated settings, for the settings-file reader.
#pragma once

#include "../rwlib/rw_context.h"

// The arrays are declared without a size, so sizeof cannot count their entries; walk each list up
// to the entry whose name is null.
extern const RwName kKorvaneCameraPositionNames[];
extern const RwName kKorvaneCaptureTypeNames[];
extern const RwName kKorvaneOrientationNames[];
extern const RwName kKorvaneVisibleSideNames[];
extern const RwName kKorvaneStepsNames[];
extern const RwName kKorvaneImageSizeNames[];
extern const RwName kKorvaneMaxPlatesNames[];
extern const RwName kKorvaneRejectNames[];
extern const RwName kKorvaneTimeNames[];
extern const RwName kKorvaneConfidenceNames[];
extern const RwName kKorvaneComplexityNames[];
