// The simulator's command line: which adapter it plays and where it reports.
#pragma once

#include <string>
#include <vector>

struct SimOptions {
  std::string slaveFile;
  std::string expectDir;
  std::string reportFile;
  std::string vanishOn;
  std::string replayFile;
  std::string modelLine;  // the model line "AATI2" answers instead of the adapter's own
  long timeoutSeconds = 900;
  bool fast = false;
  bool wrongModel = false;
  bool noAnswer = false;
  bool noFirstIdentify = false;
  bool noInfoOnce = false;
  bool noInfo = false;
  bool loaderActive = false;
  bool silentLoader = false;
  bool nulPrompts = false;
  bool echo = false;
  bool noFinalCheck = false;
  bool finalCheckOneAnswer = false;
  bool expectFinalCheck = false;
  long chatterBytes = 0;
  long hangupAfterLines = 0;
  long splitPromptMs = 0;
  long promptDelayMs = 0;
  bool help = false;
  bool version = false;
  std::vector<std::string> given;  // the arguments as given, repeated in the report
};

// Fills options from the arguments; on a usage error says why in error.
bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error);

const char* SimUsage();
