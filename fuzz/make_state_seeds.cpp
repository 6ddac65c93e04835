// Writes chunks that the plug-in itself saved into a folder, as the seed
// corpus of fuzz_state_chunk. Usage: make_state_seeds DIR

#include "FuzzHost.h"

#include <cstdio>
#include <string>

namespace {

// True only if every byte was written and the close succeeded, since buffered bytes can still fail
// to reach the file at fclose.
bool Write(const std::string& path, const std::vector<unsigned char>& bytes)
{
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file)
    return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
  if (argc != 2)
  {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  FuzzController controller;
  VelmPtr plug = MakeInitialisedPlugin(controller);

  struct Seed
  {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  std::vector<Seed> seeds;
  // Saved before any editor opens, so this seed is the state of a plug-in without an editor.
  seeds.push_back({"fresh", SaveChunk(*plug)});

  OpenBareEditor(*plug);
  seeds.push_back({"editor-open", SaveChunk(*plug)});
  // The resize and the parameter changes make the "moved" seed differ from the defaults in both
  // its editor and its parameter fields.
  plug->ResizeEditor(500, 700, 1.5f);
  for (auto [idx, value] : {std::pair{kParamInput, 4.2}, {kParamLowMidFrequency, 1200.0}, {kParamBypass, 0.0},
                            {kParamOversampling, 1.0}, {kParamHighMidFrequency, 12.5}, {kParamMeter, 0.7}})
    plug->ParamAt(idx)->Set(value);
  seeds.push_back({"moved", SaveChunk(*plug)});
  plug->CloseEditorWindow();

  // A copy, not a reference: the push_back calls below may reallocate seeds and invalidate a
  // reference to its last element.
  const std::vector<unsigned char> moved = seeds.back().bytes;
  // A 60-byte prefix and a copy with 30 extra bytes give the fuzzer inputs that are too short and
  // too long.
  seeds.push_back({"short", {moved.begin(), moved.begin() + 60}});
  std::vector<unsigned char> longer = moved;
  longer.insert(longer.end(), moved.begin(), moved.begin() + 30);
  seeds.push_back({"long", longer});

  for (const Seed& seed : seeds)
  {
    // An empty seed means SaveChunk failed, and it is reported as a write failure.
    if (seed.bytes.empty() || !Write(dir + "/" + seed.name + ".chunk", seed.bytes))
    {
      std::fprintf(stderr, "make_state_seeds: cannot write %s/%s.chunk\n", dir.c_str(), seed.name);
      return 1;
    }
  }
  return 0;
}
