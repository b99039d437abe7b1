/*
 * Tests DecodeOrder. It sorts log paths by their normalised absolute form, compared without case
 * and with Unicode case folding. Names equal but for case fall back to a byte comparison, and
 * duplicates are kept. Relative paths are resolved against the current directory for the
 * comparison, but each path is returned as it was given.
 */
#include "decode_order.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvane {
namespace {

using Paths = std::vector<std::string>;

TEST(DecodeOrderTest, NormalisedAbsolutePathsIgnoringCase) {
  struct Case {
    const char* what;
    Paths given;
    Paths ordered;
  };
  const Case cases[] = {
      {"ignoring case", {"/logs/b.kss", "/logs/A.kss", "/logs/C.kss"}, {"/logs/A.kss", "/logs/b.kss", "/logs/C.kss"}},
      {"equal but for case: bytes decide, whatever the order given",
       {"/logs/x.kss", "/logs/X.kss"}, {"/logs/X.kss", "/logs/x.kss"}},
      {"doubled slashes do not count", {"/logs/s//b.kss", "/logs/s/a.kss"}, {"/logs/s/a.kss", "/logs/s//b.kss"}},
      {"dot-dot steps are taken", {"/logs/a/../c.kss", "/logs/b.kss"}, {"/logs/b.kss", "/logs/a/../c.kss"}},
      {"Unicode case folding", {"/logs/Éb.kss", "/logs/éa.kss", "/logs/F.kss"},
       {"/logs/F.kss", "/logs/éa.kss", "/logs/Éb.kss"}},
      {"names that are no UTF-8 still sort", {"/logs/\xFF.kss", "/logs/z.kss"}, {"/logs/z.kss", "/logs/\xFF.kss"}},
      {"the same path twice stays twice", {"/logs/a.kss", "/logs/a.kss"}, {"/logs/a.kss", "/logs/a.kss"}},
  };
  // The result must hold every path exactly as it was given, only reordered.
  for (const Case& c : cases) EXPECT_EQ(DecodeOrder(c.given), c.ordered) << c.what;
}

TEST(DecodeOrderTest, RelativePathsSortByWhereTheyAre) {
  const std::filesystem::path here = std::filesystem::current_path();
  // "./b.kss" is here/b.kss, which comes after here/a.kss, not before it.
  const std::string a = (here / "a.kss").string();
  // "sub/../c.kss" sorts as here/c.kss, which comes after here/b.kss.
  EXPECT_EQ(DecodeOrder({"./b.kss", a, "sub/../c.kss"}), (Paths{a, "./b.kss", "sub/../c.kss"}));
}

}  // namespace
}  // namespace corvane
