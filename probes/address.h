#pragma once
#include <QString>
#include <cstdint>

int IsValidIPv4(const QString& text);
uint32_t PackIPv4(const QString& text);
