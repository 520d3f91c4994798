// The network input of a character: resampled to 40 x 25 and centred on its ink in 40 x 32.
#include "../image/im_components.h"
#include "../image/im_resample.h"
#include "neural_library.h"

ImageArray NeuralPrepareInput(const ImageArray& image) {
  ImageArray resampled = ImResampleArray(image, kNeuralInputRows, 25, kImBilinearInt);
  if (!ImArrayValid(resampled)) return resampled;
  ImageArray input = ImInkCentroid(resampled, kNeuralInputColumns, 255);
  ImFreeArray(&resampled);
  return input;
}
