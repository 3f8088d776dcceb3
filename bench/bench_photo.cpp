// A photo as a text picture: a 4000 x 3000 JPEG (decoded at 1/8, as the screen needs no more)
// and the same as PNG (decoded whole, a row at a time). `bench_photo --write-jpeg=FILE`
// writes the JPEG for bench/own_card.sh, which measures the whole tool's time and memory.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/scrnlib/photo_fixture.h"
#include "tools/scrnlib/file_io.h"
#include "tools/scrnlib/photo.h"

namespace {

std::vector<uint8_t> photo_file(const std::string& kind) {
  static std::map<std::string, std::vector<uint8_t>> made;
  auto& bytes = made[kind];
  if (bytes.empty()) {
    const frontends::raster::Image scene = photo_test::scene(4000, 3000);
    const std::string path = (std::filesystem::temp_directory_path() / ("bench_photo_scene." + kind)).string();
    if (kind == "jpg")
      photo_test::write_jpeg(scene, path);
    else
      (void)frontends::raster::write_png(scene, path, false);
    bytes = scrnlib::read_file(path);
    std::filesystem::remove(path);
  }
  return bytes;
}

void import(benchmark::State& state, const std::string& kind) {
  const std::vector<uint8_t> file = photo_file(kind);
  for (auto _ : state) {
    scrnlib::Screen s = scrnlib::import_photo(file, {{"PHOTO", 0, std::nullopt}, scrnlib::Fit::pad, std::nullopt});
    benchmark::DoNotOptimize(s.cells.data());
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_ImportJpeg4000x3000(benchmark::State& state) { import(state, "jpg"); }
void BM_ImportPng4000x3000(benchmark::State& state) { import(state, "png"); }
BENCHMARK(BM_ImportJpeg4000x3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPng4000x3000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], "--write-jpeg=", 13) == 0) {
    return photo_test::write_jpeg(photo_test::scene(4000, 3000), argv[1] + 13) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
