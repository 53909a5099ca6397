/*
 * Holds the process-wide user interface pointer, which is never null because null selects
 * g_silent.
 */
#include "core/user_interface.h"

namespace {
CSilentUserInterface g_silent;
CUserInterface* g_current = &g_silent;
}  // namespace

CUserInterface& UserInterface() { return *g_current; }

void SetUserInterface(CUserInterface* ui) { g_current = ui ? ui : &g_silent; }
