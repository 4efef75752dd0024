/*
 * Checks how the host program's command line becomes a HostOptions: the values read, the defaults
 * left in place, and the result that tells a run from help, version or an error. Both tests go
 * through parse(), which supplies the program name.
 */
#include "host/host_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::ParseResult;

// Takes the list by value because it puts the program name in front, at index 0. The error text is
// dropped; callers see only the result.
ParseResult parse(std::vector<const char*> args, host::HostOptions& options) {
  args.insert(args.begin(), "sectorsum-host");
  std::string error;
  return host::parse_host_options(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(HostOptionsTest, ReadsEveryOption) {
  host::HostOptions o;
  ASSERT_EQ(parse({"-o", "/tmp/x", "--prefix", "run", "--claim", "thread", "--pid", "1234", "-n",
                   "3", "-t", "2.5", "-q"},
                  o),
            ParseResult::kRun);
  EXPECT_EQ(o.out_directory, "/tmp/x");
  EXPECT_EQ(o.prefix, "run");
  EXPECT_EQ(o.mode, host::ClaimMode::kThreadQuery);
  EXPECT_EQ(o.only_pid, 1234u);
  EXPECT_EQ(o.count, 3);
  EXPECT_DOUBLE_EQ(o.timeout_s, 2.5);
  EXPECT_TRUE(o.quiet);

  host::HostOptions defaults;
  ASSERT_EQ(parse({}, defaults), ParseResult::kRun);
  EXPECT_EQ(defaults.out_directory, ".");
  EXPECT_EQ(defaults.mode, host::ClaimMode::kFirstOffer);
  EXPECT_FALSE(defaults.only_pid.has_value());
  EXPECT_EQ(defaults.count, 0);
  EXPECT_FALSE(defaults.quiet);
  // The same object is parsed into again from here on, so the defaults had to be checked first.
  EXPECT_EQ(parse({"--quiet"}, defaults), ParseResult::kRun);
  EXPECT_TRUE(defaults.quiet);
  EXPECT_EQ(parse({"-c", "none"}, defaults), ParseResult::kRun);
  EXPECT_EQ(defaults.mode, host::ClaimMode::kNone);
  EXPECT_EQ(parse({"--help"}, defaults), ParseResult::kHelp);
  EXPECT_EQ(parse({"-q", "--version"}, defaults), ParseResult::kVersion);
}

TEST(HostOptionsTest, RefusesBadValues) {
  // "-n 0" is refused although the default count is 0, so that value only comes from leaving the
  // option out.
  const std::vector<std::vector<const char*>> cases = {
      {"--bogus"},    {"-o"},           {"-o", ""},      {"--prefix", "a/b"}, {"-c", "all"},
      {"--pid", "0"}, {"--pid", "12x"}, {"--pid", "-5"}, {"-n", "0"},         {"-n", "many"},
      {"-t", "0"},    {"-t", "inf"},    {"-t", "1s"},    {"positional"},
  };
  for (const auto& args : cases) {
    host::HostOptions o;
    EXPECT_EQ(parse(args, o), ParseResult::kError) << args[0] << (args.size() > 1 ? args[1] : "");
  }
}

}  // namespace
