#include "tool.h"

namespace {
TTool* currentTool = 0;
}

void TTool::MouseMove(WORD, POINT*) {}

TTool* GetCurrentTool() { return currentTool; }

TTool* SetCurrentTool(TTool* tool) {
  TTool* previous = currentTool;
  currentTool = tool;
  return previous;
}

short SendToolCommand(WORD id) { return currentTool ? currentTool->Command(id) : 0; }
