// kt90-hexcheck: the build's gate for firmware images.
//   kt90-hexcheck FILE...           checks each file and prints what it holds
//   kt90-hexcheck --copy OUT FILE   checks FILE and, when it is valid, writes OUT: its
//                                   bytes followed by the zero byte the embedding needs
// Faults are printed as "FILE:LINE: reason" so that editors and CI logs point at them.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "hex_validate.h"

namespace {

bool ReadWhole(const char* path, std::string& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "%s: firmware image missing (%s)\n", path, std::strerror(errno));
    return false;
  }
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  bool ok = std::ferror(file) == 0;
  std::fclose(file);
  if (!ok) std::fprintf(stderr, "%s: cannot read the firmware image\n", path);
  return ok;
}

bool CheckFile(const char* path, std::string& bytes, HexCheckResult& result) {
  if (!ReadWhole(path, bytes)) return false;
  if (CheckHexImage(bytes.data(), bytes.size(), result)) return true;
  std::fprintf(stderr, "%s:%zu: %s\n", path, result.fault_line, result.fault);
  return false;
}

bool WriteTerminatedCopy(const char* path, const std::string& bytes) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "%s: cannot write (%s)\n", path, std::strerror(errno));
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
            std::fputc('\0', file) != EOF;
  ok = std::fclose(file) == 0 && ok;
  if (!ok) std::fprintf(stderr, "%s: cannot write\n", path);
  return ok;
}

// A copy left from an earlier, valid image must not outlive a failed check.
int CheckAndCopy(const char* source, const char* copy) {
  std::remove(copy);
  std::string bytes;
  HexCheckResult result;
  if (CheckFile(source, bytes, result) && WriteTerminatedCopy(copy, bytes)) return 0;
  std::remove(copy);
  return 1;
}

void PrintShape(const char* path, std::size_t size, const HexCheckResult& result) {
  std::printf("%s: %zu bytes, %zu lines, %zu data bytes", path, size, result.lines,
              result.data_bytes);
  if (result.data_bytes > 0) {
    std::printf(", %04X-%04X", result.lowest_address, result.highest_address);
  }
  std::printf("\n");
}

int CheckAll(int count, char** paths) {
  int status = 0;
  for (int i = 0; i < count; ++i) {
    std::string bytes;
    HexCheckResult result;
    if (CheckFile(paths[i], bytes, result)) {
      PrintShape(paths[i], bytes.size(), result);
    } else {
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--copy") == 0) return CheckAndCopy(argv[3], argv[2]);
  if (argc >= 2 && argv[1][0] != '-') return CheckAll(argc - 1, argv + 1);
  std::fprintf(stderr, "usage: kt90-hexcheck FILE...\n"
                       "       kt90-hexcheck --copy OUT FILE\n");
  return 2;
}
