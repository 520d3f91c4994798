// The recognition-input log: the settings and every input image of a recognition,
// written next to the engine log under names made from the time of the call.
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "../env/du.h"
#include "../image/im_files.h"
#include "../os/os.h"
#include "../settings/settings.h"
#include "data_object.h"

namespace {

std::mutex name_mutex;

constexpr int kNameSize = kOsPathSize;

void NameIn(char* buffer, const char* format, const char* stamp, long tick, int index) {
  std::snprintf(buffer, kNameSize, format, stamp, tick, index);
  const char* folder = nullptr;
  if (DuEnvGetString("LOG_PATH", &folder) == kDuOk && folder && *folder) OsJoinPath(buffer, folder);
}

bool Exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0;
}

}  // namespace

void KorvaneLogRecognitionInput(KorvaneSettings settings, const ImageArray* const* arrays8,
                                const ImageArray* const* arrays16, int32_t image_count) {
  if (DuEnvIntOr("LOG_ENABLE", 0) != 1 || DuEnvIntOr("LOG_RECOGNITION_INPUT", 0) != 1) return;
  char stamp[500];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  if (std::strftime(stamp, 499, "%Y%m%d_%H_%M_%S", &local) == 0) return;
  long tick = static_cast<long>(static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC);

  // Names and writing under one lock; a tick value whose files exist already (two
  // recognitions in the same second and tick) moves on, so no input replaces another's.
  std::lock_guard<std::mutex> lock(name_mutex);
  char settings_name[kNameSize];
  char image_name[kNameSize];
  for (int attempt = 0; attempt < 1000; ++attempt, ++tick) {
    NameIn(settings_name, "%s_%ld_log_set.txt", stamp, tick, 0);
    bool taken = Exists(settings_name);
    for (int32_t i = 0; i < image_count && !taken; ++i) {
      NameIn(image_name, image_count == 1 ? "%s_%ld_log_img.tif" : "%s_%ld_log_img_%d.tif", stamp, tick, i);
      taken = Exists(image_name);
    }
    if (!taken) break;
  }
  KorvaneSaveSettingsWorker(settings_name, settings, 1);
  for (int32_t i = 0; i < image_count; ++i) {
    NameIn(image_name, image_count == 1 ? "%s_%ld_log_img.tif" : "%s_%ld_log_img_%d.tif", stamp, tick, i);
    // The wide array when there is one; a writer without wide samples still gets the image.
    if (!ImArrayValid(*arrays16[i]) || ImSaveArray(image_name, *arrays16[i], nullptr) == kImFileKindNotSupported)
      ImSaveArray(image_name, *arrays8[i], nullptr);
  }
}
