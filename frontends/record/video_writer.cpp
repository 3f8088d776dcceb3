/*
 * Finds the encoder module on disk, loads it at run time and takes its factory, then wraps the
 * encoder that makes in a VideoWriter, which passes each call straight on. Failures on the way to
 * an open writer come back as one-line errors.
 */
#include "frontends/record/video_writer.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "frontends/record/video_encoder.h"

namespace frontends::record {

namespace fs = std::filesystem;

std::vector<std::string> video_module_dirs() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // With no folders the search fails with "?" in its message.
  if (ec) return {};
  fs::path bin = exe.parent_path();
  return {bin.string(), (bin / QMR92_MODULE_FROM_BIN).lexically_normal().string()};
}

host::Result<VideoFactoryFn> load_video_module(const std::vector<std::string>& dirs) {
  std::string tried;
  for (const std::string& dir : dirs) {
    fs::path file = fs::path(dir) / kVideoModuleName;
    std::error_code ec;
    // A relative folder would depend on the current one, so it is passed over.
    if (!file.is_absolute() || !fs::is_regular_file(file, ec)) continue;
    // Never unloaded: the encoders it makes may outlive any one caller.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A module that is there but does not load ends the search; later folders are not tried.
    if (!module) {
      // dlerror clears its message as it returns it, so it is called once and kept.
      const char* why = dlerror();
      return host::fail("cannot make the video: " +
                        std::string(why ? why : file.string() + " does not load"));
    }
    auto factory = reinterpret_cast<VideoFactoryFn>(dlsym(module, kVideoFactoryName));
    if (!factory)
      return host::fail("cannot make the video: " + file.string() + " has no " + kVideoFactoryName);
    return factory;
  }
  for (const std::string& dir : dirs) tried += (tried.empty() ? "" : ", ") + dir;
  return host::fail(std::string("cannot make the video: no ") + kVideoModuleName + " in " +
                    (tried.empty() ? "?" : tried) + "; it comes with the package qmr92-video");
}

VideoWriter::VideoWriter(std::unique_ptr<VideoEncoder> encoder) : impl_(std::move(encoder)) {}
// Defined here, where VideoEncoder is complete: the header only declares it, and unique_ptr must
// see the whole type to delete it.
VideoWriter::~VideoWriter() = default;

host::Result<std::unique_ptr<VideoWriter>> VideoWriter::open(const std::string& path,
                                                             const VideoOptions& options) {
  // Looked for once a process.
  static const host::Result<VideoFactoryFn> factory = load_video_module(video_module_dirs());
  // The static keeps a failure as well as a success, so a module installed later is not seen until
  // the process restarts.
  if (!factory) return host::fail(factory.error());
  return open_with(*factory, path, options);
}

host::Result<std::unique_ptr<VideoWriter>> VideoWriter::open_with(VideoFactoryFn factory,
                                                                  const std::string& path,
                                                                  const VideoOptions& options) {
  std::string error;
  std::unique_ptr<VideoEncoder> encoder(factory(path, options, error));
  if (!encoder) return host::fail(error);
  // The constructor is private, which make_unique could not reach.
  return std::unique_ptr<VideoWriter>(new VideoWriter(std::move(encoder)));
}

void VideoWriter::picture(const raster::Image& image, int64_t t_ns) { impl_->picture(image, t_ns); }
void VideoWriter::sound(const int16_t* samples, size_t n) { impl_->sound(samples, n); }
host::Result<void> VideoWriter::finish(int64_t end_ns) { return impl_->finish(end_ns); }
uint64_t VideoWriter::pictures_encoded() const { return impl_->pictures_encoded(); }

}  // namespace frontends::record
