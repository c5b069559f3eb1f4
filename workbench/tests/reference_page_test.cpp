// reference_page_test.cpp  The website button's address: the reference page found from the
// program's folder in each layout (flat Windows release, installed prefix, build tree).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "reference_page.h"

namespace {

namespace fs = std::filesystem;

class ReferencePage : public testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("qx-reference-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root / "prefix" / "bin");
    fs::create_directories(root / "prefix" / "share" / "doc" / "quorix");
    fs::create_directories(root / "build" / "doc");
  }
  void TearDown() override { fs::remove_all(root); }
  static void Touch(const fs::path &file) { std::ofstream(file) << "<html></html>\n"; }
  std::string Found() const {
    return wb::ReferencePageAddress(root / "prefix" / "bin", "../share/doc/quorix", root / "build" / "doc");
  }
  static std::string Address(const fs::path &page) {
#ifdef _WIN32
    return fs::path(page).make_preferred().string();
#else
    return "file://" + page.string();
#endif
  }
  fs::path root;
};

// The first existing page wins in the order beside the program, the prefix's documentation
// folder, the build tree's; with none, the prefix's is named (where an install puts it).
TEST_F(ReferencePage, FirstExistingOfBesideTheProgramThePrefixAndTheBuildTree) {
  const fs::path beside = root / "prefix" / "bin" / "reference.html";
  const fs::path installed = root / "prefix" / "share" / "doc" / "quorix" / "reference.html";
  const fs::path built = root / "build" / "doc" / "reference.html";
  EXPECT_EQ(Found(), Address(installed)) << "none exists";
  Touch(built);
  EXPECT_EQ(Found(), Address(built));
  Touch(installed);
  EXPECT_EQ(Found(), Address(installed));
  Touch(beside);
  EXPECT_EQ(Found(), Address(beside));
}

// A program whose folder is unknown never opens a page relative to the current folder.
TEST_F(ReferencePage, UnknownProgramFolderGivesTheBuildTreesPage) {
  EXPECT_EQ(wb::ReferencePageAddress("", "../share/doc/quorix", root / "build" / "doc"),
            Address(root / "build" / "doc" / "reference.html"));
}

#ifndef _WIN32
// A file address escapes what a URL cannot hold as it is (blanks, %, #, non-ASCII bytes).
TEST_F(ReferencePage, FileAddressEscapesBytesOutsideTheUnreservedOnes) {
  const fs::path odd = root / "a b%#\xc3\xa9";
  fs::create_directories(odd / "bin");
  Touch(odd / "bin" / "reference.html");
  EXPECT_EQ(wb::ReferencePageAddress(odd / "bin", "../share/doc/quorix", root / "build" / "doc"),
            "file://" + root.string() + "/a%20b%25%23%C3%A9/bin/reference.html");
}
#endif

}  // namespace
