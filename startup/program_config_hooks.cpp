#include "startup/program_config_hooks.h"

#include "common/number_text.h"
#include "probes/address.h"
#include "startup/autorun.h"
#include "ui/desktop_shortcut.h"

ConfigHooks ProgramConfigHooks() {
    ConfigHooks hooks;
    hooks.storeAutorunEntry = StoreAutorunEntry;
    hooks.removeAutorunEntry = RemoveAutorunEntry;
    hooks.createDesktopShortcut = CreateDesktopShortcut;
    hooks.isValidIPv4 = IsValidIPv4;
    hooks.convertNumber = ConvertNumber;
    hooks.isValidHostName = IsValidHostName;
    return hooks;
}
