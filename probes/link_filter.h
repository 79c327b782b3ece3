#pragma once
// The kernel filters of the packet and raw sockets: the link socket's for one
// server (see link_watch.h), and one that takes nothing. The programs are
// built by pure functions, so that a test runs the very instructions that are
// attached; nothing here allocates (the socket keeper attaches after its fork).
#include <linux/filter.h>

#include <cstddef>
#include <cstdint>

// What the link filter keeps of a frame: Ethernet, IPv4 with options, ICMP header.
constexpr unsigned kLinkKeptBytes = 128;

constexpr int kLinkFilterMost = 18;

// The link socket's program for the server `address` (network byte order)
// and the woken MAC (6 bytes, or nullptr): ARP whose sender is the server, an
// ICMP echo reply from the server, and any frame from the woken MAC pass (cut
// to kLinkKeptBytes); nothing else. Fills `code` and gives its length.
int LinkFilterProgram(uint32_t address, const unsigned char* mac, sock_filter code[kLinkFilterMost]);

// A program that lets nothing through, for a socket that only sends.
int NothingFilterProgram(sock_filter code[1]);

// Attaches the program to `fd`: 0, or the kernel's errno (EINVAL for a
// program it refuses). A socket whose filter did not take is closed and
// `*fd` set to -1, since it would queue what the filter was to keep out.
int AttachFilterOrClose(int* fd, const sock_filter* code, int count);
