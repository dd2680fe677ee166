// The adapter's problems as the cases judge them, from the simulator's report or from the
// world's judge.
#pragma once

#include <string>
#include <vector>

// A run that ends before the images are in leaves the parts short of them; nothing else in
// the adapter's verdict is explained by an early end.
inline const std::vector<std::string> EndedEarly = {"differs from the expected image",
                                                    " lines received"};

// Problems a line each, as a failing test shows them.
inline std::string Listed(const std::vector<std::string>& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}
