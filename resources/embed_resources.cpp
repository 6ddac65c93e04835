// Writes a C++ source that holds files as byte arrays together with the table
// that registers them as the library's resources.
//
// Usage: embed_resources OUT.cpp NAME TYPE FILE [NAME TYPE FILE ...]
// NAME and TYPE are the resource name and type the graphics layer looks up.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
  if (argc < 5 || (argc - 2) % 3 != 0)
  {
    std::fprintf(stderr, "usage: embed_resources OUT.cpp NAME TYPE FILE [NAME TYPE FILE ...]\n");
    return 2;
  }
  const std::string outPath = argv[1];
  const std::string tmpPath = outPath + ".tmp";
  std::FILE* out = std::fopen(tmpPath.c_str(), "w");
  if (!out)
  {
    std::fprintf(stderr, "embed_resources: cannot write %s\n", tmpPath.c_str());
    return 1;
  }

  std::fprintf(out, "// Generated at build time by embed_resources. Do not edit.\n\n");
  std::fprintf(out, "#include \"EmbeddedResources.h\"\n\n#include \"IGraphicsResources.h\"\n\nnamespace {\n\n");
  const int count = (argc - 2) / 3;
  for (int i = 0; i < count; ++i)
  {
    const char* path = argv[2 + 3 * i + 2];
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad())
    {
      std::fprintf(stderr, "embed_resources: cannot read %s\n", path);
      std::fclose(out);
      return 1;
    }
    if (bytes.empty())
    {
      std::fprintf(stderr, "embed_resources: %s is empty\n", path);
      std::fclose(out);
      return 1;
    }
    // One string literal per file (much quicker to compile than a list of
    // numbers); printable bytes stand as they are, the rest as three-digit
    // octal escapes, which cannot run into a following digit.
    std::fprintf(out, "const unsigned char kData%d[%zu + 1] =\n\"", i, bytes.size());
    for (size_t b = 0; b < bytes.size(); ++b)
    {
      const unsigned char c = bytes[b];
      if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?')
        std::fputc(c, out);
      else
        std::fprintf(out, "\\%03o", c);
      if ((b + 1) % 120 == 0)
        std::fprintf(out, "\"\n\"");
    }
    std::fprintf(out, "\";\n\n");
  }
  std::fprintf(out, "const iplug::igraphics::EmbeddedResource kResources[] = {\n");
  for (int i = 0; i < count; ++i)
    std::fprintf(out, "  {\"%s\", \"%s\", kData%d, sizeof(kData%d) - 1},\n", argv[2 + 3 * i], argv[2 + 3 * i + 1], i, i);
  std::fprintf(out, "};\n\n} // namespace\n\n");
  std::fprintf(out,
               "void RegisterEmbeddedResources(void* moduleHandle)\n{\n"
               "  iplug::igraphics::RegisterModuleResources(moduleHandle, kResources,\n"
               "                                            sizeof(kResources) / sizeof(kResources[0]));\n}\n");
  if (std::fclose(out) != 0 || std::rename(tmpPath.c_str(), outPath.c_str()) != 0)
  {
    std::fprintf(stderr, "embed_resources: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}
