/*
 * Runs game::is_progress_key over a table of names paired with the answer expected for each,
 * printing the key on a mismatch.
 */
#include "state/progress_reset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(ProgressReset, ProgressKeysAreCoinsHintsAndLevelNumbersOnly) {
  // "1a" starts with a digit and "Coins" differs only in case, yet both must be refused.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"coins", true},       {"hints", true},        {"1", true},
      {"64", true},          {"music", false},       {"sound", false},
      {"ScreenShot", false}, {"Accepted", false},    {"stime", false},
      {"BestScore", false},  {"volumeMusic", false}, {"voiceOn", false},
      {"", false},           {"1a", false},          {"soundValue", false},
      {"Coins", false}};
  for (const auto& [key, progress] : cases) EXPECT_EQ(game::is_progress_key(key), progress) << key;
}

}  // namespace
