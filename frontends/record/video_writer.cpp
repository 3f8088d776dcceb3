#include "frontends/record/video_writer.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "frontends/record/video_encoder.h"

namespace frontends::record {

namespace fs = std::filesystem;

std::vector<std::string> video_module_dirs() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path bin = exe.parent_path();
  return {bin.string(), (bin / QMR92_MODULE_FROM_BIN).lexically_normal().string()};
}

VideoFactoryFn load_video_module(const std::vector<std::string>& dirs, std::string& error) {
  std::string tried;
  for (const std::string& dir : dirs) {
    fs::path file = fs::path(dir) / kVideoModuleName;
    std::error_code ec;
    if (!file.is_absolute() || !fs::is_regular_file(file, ec)) continue;
    // Never unloaded: the encoders it makes may outlive any one caller.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      error = "cannot make the video: " + std::string(why ? why : file.string() + " does not load");
      return nullptr;
    }
    auto factory = reinterpret_cast<VideoFactoryFn>(dlsym(module, kVideoFactoryName));
    if (!factory) {
      error = "cannot make the video: " + file.string() + " has no " + kVideoFactoryName;
      return nullptr;
    }
    return factory;
  }
  for (const std::string& dir : dirs) tried += (tried.empty() ? "" : ", ") + dir;
  error = std::string("cannot make the video: no ") + kVideoModuleName + " in " +
          (tried.empty() ? "?" : tried) + "; it comes with the package qmr92-video";
  return nullptr;
}

VideoWriter::VideoWriter(std::unique_ptr<VideoEncoder> encoder) : impl_(std::move(encoder)) {}
VideoWriter::~VideoWriter() = default;

std::unique_ptr<VideoWriter> VideoWriter::open(const std::string& path, const VideoOptions& options,
                                               std::string& error) {
  static std::once_flag once;
  static VideoFactoryFn factory = nullptr;
  static std::string load_error;
  std::call_once(once, [] { factory = load_video_module(video_module_dirs(), load_error); });
  if (!factory) {
    error = load_error;
    return nullptr;
  }
  return open_with(factory, path, options, error);
}

std::unique_ptr<VideoWriter> VideoWriter::open_with(VideoFactoryFn factory, const std::string& path,
                                                    const VideoOptions& options, std::string& error) {
  VideoEncoder* encoder = factory(path, options, error);
  if (!encoder) return nullptr;
  return std::unique_ptr<VideoWriter>(new VideoWriter(std::unique_ptr<VideoEncoder>(encoder)));
}

void VideoWriter::picture(const raster::Image& image, int64_t t_ns) { impl_->picture(image, t_ns); }
void VideoWriter::sound(const int16_t* samples, size_t n) { impl_->sound(samples, n); }
bool VideoWriter::finish(int64_t end_ns, std::string& error) { return impl_->finish(end_ns, error); }
const std::string& VideoWriter::error() const { return impl_->error(); }
uint64_t VideoWriter::pictures_encoded() const { return impl_->pictures_encoded(); }

}  // namespace frontends::record
