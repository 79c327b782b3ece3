#include "common/settings.h"

void ParseTypedAddresses(Settings& settings) {
    settings.parsed.router = ParseIpAddress(settings.routerAddress);
    settings.parsed.server = ParseIpAddress(settings.serverAddress);
    settings.parsed.mac = ParseMac(settings.macAddress);
    settings.parsed.broadcast = ParseIpAddress(settings.broadcastAddress);
}
