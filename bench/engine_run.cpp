/*
 * Runs one upload against a fresh simulator process, then judges the simulator's report.
 */
#include "engine_run.h"

#include <chrono>
#include <thread>

#include "adapter_commands.h"
#include "serial_link.h"
#include "upload_engine.h"

bool RunEngineUpload(SimProcess& sim, const std::vector<std::string>& simOptions) {
  if (!StartSim(sim, simOptions)) return false;
  SerialPort.portName = sim.slavePath;
  OpenPort();
  if (!ConfigureLine(adapter::UploadSpeed) || !StartReader()) {
    StopSim(sim);
    return false;
  }
  UploadContext.stop = false;
  // Reset before the worker starts; otherwise PhaseCompleted left by an earlier run would end the
  // wait below at once.
  UploadPhase = PhaseStart;
  StartUploadWorker();
  while (UploadPhase.load() != PhaseCompleted)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  UploadContext.stop = true;
  WaitForUploadWorker();
  StopReader();
  // StopSim comes first because it fills the report.
  return StopSim(sim) && OnlyTheCheckWasSkipped(sim.report);
}
