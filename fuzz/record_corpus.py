#!/usr/bin/env python3
"""Records the fuzz targets' seeds from a real kernel: what rtnetlink, the
ethtool family, a packet socket and a raw ICMP socket give in two network
namespaces made here and removed at the end (root only; nothing leaves them).

    python3 fuzz/record_corpus.py [corpus folder, default fuzz/corpus]

  ours (198.51.100.1/25, 02:5e:10:00:00:01) -- veth -- peer (198.51.100.7/25,
  02:5e:10:00:00:07), which routes 198.51.100.128/25: first refusing it
  (ICMP unreachable), then holding 198.51.100.200 itself (echo replies).
The targets' fixed server addresses are these: 198.51.100.7 on the link,
198.51.100.200 for the echo.
"""
import ctypes
import os
import socket
import struct
import subprocess
import sys
import time

NS_OURS = f"zfrec{os.getpid()}o"
NS_PEER = f"zfrec{os.getpid()}p"
OUR_MAC = "02:5e:10:00:00:01"
PEER_MAC = "02:5e:10:00:00:07"
libc = ctypes.CDLL(None, use_errno=True)
spaces = {}


def ip(*args, check=True):
    subprocess.run(["ip", *args], check=check, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def enter(name):
    """Moves this (single-threaded) process into a namespace; sockets opened
    after it belong there."""
    if libc.setns(spaces[name], 0) != 0:
        raise OSError(ctypes.get_errno(), "setns " + name)


def save(folder, target, name, data):
    os.makedirs(os.path.join(folder, target), exist_ok=True)
    with open(os.path.join(folder, target, name + ".bin"), "wb") as out:
        out.write(data)


def netlink_ask(protocol, message):
    with socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, protocol) as s:
        s.settimeout(1)
        s.sendto(message, (0, 0))
        return s.recv(65536)


def nlmsg(kind, flags, seq, body):
    return struct.pack("=IHHII", 16 + len(body), kind, flags, seq, 0) + body


def rtattr(kind, payload):
    data = struct.pack("=HH", 4 + len(payload), kind) + payload
    return data + b"\0" * (-len(data) % 4)


def addr(text):
    return socket.inet_aton(text)


RTM_NEWROUTE, RTM_GETROUTE, RTM_GETNEIGH = 24, 26, 30
NETLINK_GENERIC = 16
NLM_F_REQUEST = 1


def route_answers(folder):
    cases = [("on_link", "198.51.100.7"), ("local", "198.51.100.1"), ("through_gateway", "198.51.100.200"),
             ("broadcast", "198.51.100.127"), ("unreachable", "198.51.100.2"), ("no_route", "192.0.2.1")]
    for seq, (name, target) in enumerate(cases, start=1):
        body = struct.pack("=BBBBBBBBI", socket.AF_INET, 32, 0, 0, 0, 0, 0, 0, 0) + rtattr(1, addr(target))
        save(folder, "route_answer", name, netlink_ask(socket.NETLINK_ROUTE, nlmsg(RTM_GETROUTE, NLM_F_REQUEST, seq, body)))


def neighbour_answer(seq, target, interface):
    body = struct.pack("=BBHiHBB", socket.AF_INET, 0, 0, interface, 0, 0, 0) + rtattr(1, addr(target))
    return netlink_ask(socket.NETLINK_ROUTE, nlmsg(RTM_GETNEIGH, NLM_F_REQUEST, seq, body))


def ethtool_answers(folder):
    CTRL_CMD_GETFAMILY, GENL_ID_CTRL, CTRL_ATTR_FAMILY_NAME = 3, 0x10, 2
    genl = lambda cmd: struct.pack("=BBH", cmd, 1, 0)
    family_answer = netlink_ask(NETLINK_GENERIC, nlmsg(GENL_ID_CTRL, NLM_F_REQUEST, 1,
                                                              genl(CTRL_CMD_GETFAMILY) + rtattr(CTRL_ATTR_FAMILY_NAME, b"ethtool\0")))
    save(folder, "wake_on_answer", "family_ethtool", family_answer)
    save(folder, "wake_on_answer", "family_none", netlink_ask(NETLINK_GENERIC, nlmsg(
        GENL_ID_CTRL, NLM_F_REQUEST, 1, genl(CTRL_CMD_GETFAMILY) + rtattr(CTRL_ATTR_FAMILY_NAME, b"nothere\0"))))
    # CTRL_ATTR_FAMILY_ID (1), a u16, among the answer's attributes.
    at, family = 20, 0
    while at + 4 <= len(family_answer):
        length, kind = struct.unpack_from("=HH", family_answer, at)
        if length < 4:
            break
        if kind == 1:
            family = struct.unpack_from("=H", family_answer, at + 4)[0]
        at += (length + 3) & ~3
    ETHTOOL_MSG_WOL_GET, HEADER, DEV_NAME, FLAGS, COMPACT = 10, 1, 2, 3, 1
    for name, link in [("veth", "zf0"), ("loopback", "lo"), ("no_such_link", "nothere")]:
        header = rtattr(DEV_NAME, link.encode() + b"\0") + rtattr(FLAGS, struct.pack("=I", COMPACT))
        request = nlmsg(family, NLM_F_REQUEST, 2, genl(ETHTOOL_MSG_WOL_GET) + rtattr(HEADER | 0x8000, header))
        save(folder, "wake_on_answer", "wol_" + name, netlink_ask(NETLINK_GENERIC, request))
    # No link of a namespace has Wake-on-LAN: a reply as a driver with it
    # gives one, compact and verbose, in the layout of probes/wake_on.h.
    head = rtattr(HEADER | 0x8000, rtattr(1, struct.pack("=I", 2)) + rtattr(DEV_NAME, b"eth0\0"))
    compact = rtattr(2 | 0x8000, rtattr(2, struct.pack("=I", 8)) + rtattr(4, struct.pack("=I", 0x20))
                     + rtattr(5, struct.pack("=I", 0x2F)))
    bit = lambda index, mode, on: rtattr(1 | 0x8000, rtattr(1, struct.pack("=I", index)) + rtattr(2, mode + b"\0")
                                         + (rtattr(3, b"") if on else b""))
    verbose = rtattr(2 | 0x8000, rtattr(2, struct.pack("=I", 8)) + rtattr(3 | 0x8000, bit(0, b"phy", False) + bit(5, b"magic", True)))
    save(folder, "wake_on_answer", "built_compact_reply", nlmsg(family, 0, 2, genl(11) + head + compact))
    save(folder, "wake_on_answer", "built_verbose_reply", nlmsg(family, 0, 2, genl(11) + head + verbose))


def echo(ident, seq, payload, kind=8):
    def checksum(data):
        total = sum(struct.unpack("!%dH" % (len(data) // 2), data))
        while total >> 16:
            total = (total & 0xFFFF) + (total >> 16)
        return ~total & 0xFFFF
    bare = struct.pack("!BBHHH", kind, 0, 0, ident, seq) + payload
    return struct.pack("!BBHHH", kind, 0, checksum(bare), ident, seq) + payload


def drain(sock, seconds, keep):
    """Everything the socket reads within `seconds`; `keep` cuts each."""
    got, end = [], time.monotonic() + seconds
    while time.monotonic() < end:
        sock.settimeout(max(0.01, end - time.monotonic()))
        try:
            got.append(keep(sock.recvfrom(65536)))
        except socket.timeout:
            break
    return got


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
    if os.geteuid() != 0:
        sys.exit("record_corpus: needs root (network namespaces)")
    ip("netns", "add", NS_OURS)
    ip("netns", "add", NS_PEER)
    try:
        for name in (NS_OURS, NS_PEER):
            spaces[name] = os.open("/run/netns/" + name, os.O_RDONLY)
            ip("-n", name, "link", "set", "lo", "up")
        ip("-n", NS_OURS, "link", "add", "zf0", "address", OUR_MAC, "type", "veth", "peer", "name", "zf1", "netns", NS_PEER)
        ip("-n", NS_PEER, "link", "set", "zf1", "address", PEER_MAC)
        ip("-n", NS_OURS, "addr", "add", "198.51.100.1/25", "brd", "+", "dev", "zf0")
        ip("-n", NS_PEER, "addr", "add", "198.51.100.7/25", "brd", "+", "dev", "zf1")
        ip("-n", NS_OURS, "link", "set", "zf0", "up")
        ip("-n", NS_PEER, "link", "set", "zf1", "up")
        ip("-n", NS_OURS, "route", "add", "198.51.100.128/25", "via", "198.51.100.7")
        ip("-n", NS_OURS, "route", "add", "unreachable", "198.51.100.2/32")
        ip("-n", NS_OURS, "neigh", "add", "198.51.100.10", "lladdr", "02:5e:10:00:00:0a", "nud", "permanent", "dev", "zf0")
        ip("-n", NS_PEER, "route", "add", "prohibit", "198.51.100.128/25")
        subprocess.run(["ip", "netns", "exec", NS_PEER, "sysctl", "-qw", "net.ipv4.ip_forward=1"], check=True)
        time.sleep(0.5)

        enter(NS_OURS)
        interface = socket.if_nametoindex("zf0")
        route_answers(folder)
        ethtool_answers(folder)
        save(folder, "neighbour_answer", "no_entry", neighbour_answer(1, "198.51.100.7", interface))
        save(folder, "neighbour_answer", "permanent", neighbour_answer(2, "198.51.100.10", interface))

        link = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(0x0003))
        link.bind(("zf0", 0))
        icmp = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
        payload = struct.pack("<Q", 0xABCDE)
        # The echo to the refused range: the peer answers unreachable; with a
        # TTL of 1 it answers time exceeded.
        icmp.sendto(echo(0x1234, 0xBEEF, payload), ("198.51.100.200", 0))
        icmp.setsockopt(socket.IPPROTO_IP, socket.IP_TTL, 1)
        icmp.sendto(echo(0x1234, 0xBEF0, payload), ("198.51.100.200", 0))
        icmp.setsockopt(socket.IPPROTO_IP, socket.IP_TTL, 64)
        # A datagram to a link address nobody holds: the kernel asks ARP for it.
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            udp.sendto(b"x", ("198.51.100.11", 9))
        save(folder, "neighbour_answer", "resolving", neighbour_answer(3, "198.51.100.11", interface))
        save(folder, "neighbour_answer", "reachable", neighbour_answer(4, "198.51.100.7", interface))
        errors = drain(icmp, 1.0, lambda got: got[0])

        enter(NS_PEER)
        ip("-n", NS_PEER, "route", "del", "prohibit", "198.51.100.128/25")
        ip("-n", NS_PEER, "addr", "add", "198.51.100.200/32", "dev", "lo")
        peer_icmp = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_ICMP)
        peer_icmp.sendto(echo(0x4321, 1, payload), ("198.51.100.1", 0))  # the peer asks us: its ARP, our reply
        # Magic packets sent from the peer: UDP to the link's broadcast, to
        # port 0 and 9 of ours, with a SecureOn password, and EtherType 0x0842.
        target = bytes.fromhex("025e100000aa")
        magic = b"\xff" * 6 + target * 16
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as udp:
            udp.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
            udp.sendto(magic, ("198.51.100.127", 9))
            udp.sendto(magic + b"\x01\x02\x03\x04\x05\x06", ("198.51.100.1", 7))
            udp.sendto(b"\0" * 8 + magic + b"\xa0\xa1\xa2\xa3", ("198.51.100.1", 40000))
        raw = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
        raw.bind(("zf1", 0))
        raw.send(b"\xff" * 6 + bytes.fromhex(PEER_MAC.replace(":", "")) + b"\x08\x42" + magic)
        vlan = bytes.fromhex("81000005")
        raw.send(b"\xff" * 6 + bytes.fromhex(PEER_MAC.replace(":", "")) + vlan + b"\x08\x42" + magic + b"\x01\x02\x03\x04")
        # A gratuitous ARP: the peer tells its address as it wakes.
        arp = struct.pack("!HHBBH", 1, 0x0800, 6, 4, 1) + bytes.fromhex(PEER_MAC.replace(":", "")) + addr("198.51.100.7") \
            + b"\0" * 6 + addr("198.51.100.7")
        raw.send(b"\xff" * 6 + bytes.fromhex(PEER_MAC.replace(":", "")) + b"\x08\x06" + arp)
        raw.close()

        enter(NS_OURS)
        icmp.sendto(echo(0x1234, 0xBEEF, payload), ("198.51.100.200", 0))
        icmp.sendto(echo(0x1234, 0xBEF1, b"another!"), ("198.51.100.200", 0))
        subprocess.run(["ip", "netns", "exec", NS_OURS, "wakeonlan", "-i", "198.51.100.127", "-p", "9", PEER_MAC],
                       check=True, stdout=subprocess.DEVNULL)
        replies = drain(icmp, 1.0, lambda got: got[0])
        frames = drain(link, 0.5, lambda got: got[0])
        for n, packet in enumerate(errors + replies):
            save(folder, "icmp", "raw_%02d_type%d" % (n, packet[(packet[0] & 15) * 4]), packet)
            save(folder, "icmp", "message_%02d" % n, packet[(packet[0] & 15) * 4:])
        for n, frame in enumerate(frames):
            kind = struct.unpack_from("!H", frame, 12)[0]
            save(folder, "link_frame", "frame_%02d_%04x" % (n, kind), frame[:128])
            save(folder, "magic_listen", "frame_%02d_%04x" % (n, kind), frame)
        save(folder, "magic_listen", "udp_payload", magic + b"\xa0\xa1\xa2\xa3\xa4\xa5")
    finally:
        for name in (NS_OURS, NS_PEER):
            ip("netns", "del", name, check=False)


if __name__ == "__main__":
    main()
