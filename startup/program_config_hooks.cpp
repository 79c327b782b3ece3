/*
 * Fills a ConfigHooks with the functions that store and remove the autorun entry and create the
 * desktop shortcut.
 */
#include "startup/program_config_hooks.h"

#include "startup/autorun.h"
#include "ui/desktop_shortcut.h"

ConfigHooks ProgramConfigHooks() {
    ConfigHooks hooks;
    hooks.storeAutorunEntry = StoreAutorunEntry;
    hooks.removeAutorunEntry = RemoveAutorunEntry;
    hooks.createDesktopShortcut = CreateDesktopShortcut;
    return hooks;
}
