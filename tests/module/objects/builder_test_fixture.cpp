// The Projector Builder fixture's file helper.
#include "builder_test_fixture.h"

#include <fstream>
#include <sstream>

namespace objects_test {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace objects_test
