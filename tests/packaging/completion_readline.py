#!/usr/bin/env python3
"""The bash completion through a real readline: an interactive bash on a
pseudo-terminal gets a command line typed, a Tab, and then the line is
turned into a printf of its words, so what the Tab inserted is read back as
bash split it. Readline's word breaks (":" and "@" among them) apply here,
unlike a test that fills COMP_WORDS by hand. The program itself never runs.

usage: completion_readline.py COMPLETION_FILE [BASH_COMPLETION_SCRIPT]"""
import os
import pty
import select
import sys
import tempfile
import time

completion = os.path.abspath(sys.argv[1])
helpers = sys.argv[2] if len(sys.argv) > 2 else "/usr/share/bash-completion/bash_completion"
if not os.path.exists(helpers):
    print("bash-completion is not installed: " + helpers)
    sys.exit(77)

work = tempfile.mkdtemp(prefix="zf-readline-")
home = os.path.join(work, "home")
os.makedirs(os.path.join(home, ".ssh"))
os.makedirs(os.path.join(work, "pw", "keys"))


def write(path, text):
    with open(os.path.join(work, path), "w") as f:
        f.write(text)


write("pw/secret.txt", "x\n")
write("pw/keys/only", "x\n")
write("hosts", "127.0.0.1 localhost\n198.51.100.2 nas nas.home\n")
write("known_hosts", "zf-shell-box.example,198.51.100.5 ssh-ed25519 AAAA\n|1|hashed ssh-ed25519 AAAA\n")
write("ssh_config", "UserKnownHostsFile %s/known_hosts\n" % work)
write("ethers", "02:5E:10:00:00:02 nas\n")
write("arp", "IP address HW type Flags HW address Mask Device\n")
write("rc", f"""PS1='$ '
bind 'set bell-style none'
source '{helpers}'
HOSTFILE='{work}/hosts'
_zorbelfink_ssh_config='{work}/ssh_config'
_zorbelfink_ethers_file='{work}/ethers'
_zorbelfink_neighbour_file='{work}/arp'
source '{completion}'
cd '{work}'
""")

# typed text, then Tab; the words the line holds afterwards
cases = [
    ("zorbelfink password @pw/s", ["password", "@pw/secret.txt"]),
    ("zorbelfink password @pw/k", ["password", "@pw/keys/"]),
    ("zorbelfink password @pw/keys/", ["password", "@pw/keys/only"]),
    ("zorbelfink server zf-sh", ["server", "zf-shell-box.example"]),
    ("zorbelfink router nas.", ["router", "nas.home"]),
    ("zorbelfink mac 02:5", ["mac", "02:5E:10:00:00:02"]),
    ("zorbelfink server nas mac 02:5E:10:00:", ["server", "nas", "mac", "02:5E:10:00:00:02"]),
    ("zorbelfink mac n", ["mac", "nas"]),
    ("zorbelfink bord", ["border"]),
    ("zorbelfink listen wa", ["listen", "wakeport"]),
    ("zorbelfink --he", ["--help"]),
]

env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TERM": "dumb",
       "INPUTRC": "/dev/null", "LC_ALL": "C", "BASH_COMPLETION_USER_DIR": os.path.join(work, "none")}
pid, fd = pty.fork()
if pid == 0:
    os.execve("/bin/bash", ["bash", "--noprofile", "--rcfile", os.path.join(work, "rc"), "-i"], env)

output = b""


def read_until(marker, seconds=10):
    """Reads until `marker` has appeared; bounded in time."""
    global output
    end = time.monotonic() + seconds
    while marker not in output and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.2)
        if ready:
            try:
                output += os.read(fd, 4096)
            except OSError:
                break
    return marker in output


failures = 0
os.write(fd, b"echo READY-$((6*7))\n")
if not read_until(b"READY-42"):
    print("bash did not start:", output.decode(errors="replace"))
    sys.exit(1)
# Once as bash-completion leaves bash, once with "@" a word break again, as
# it is in a bash without it or with hostcomplete set.
number = 0
for setting in ["", "shopt -s hostcomplete"]:
    if setting:
        os.write(fd, setting.encode() + b"\n")
    for typed, expected in cases:
        number += 1
        # Ctrl-A goes to the start of the line, Ctrl-E to its end; the printf
        # shows each word between <>.
        marker = "END%d" % number
        os.write(fd, typed.encode() + b"\t")
        time.sleep(0.3)
        os.write(fd, b"\x01printf '<%s>' \x05; echo " + marker.encode() + b"-$((1+1))\n")
        output = b""
        label = "%r%s" % (typed, " (" + setting + ")" if setting else "")
        if not read_until((marker + "-2").encode()):
            print("FAIL %s: no answer; the terminal showed %r" % (label, output.decode(errors="replace")))
            failures += 1
            continue
        lines = [l for l in output.decode(errors="replace").splitlines()
                 if l.endswith(marker + "-2") and l.startswith("<")]
        words = []
        if lines:
            body = lines[-1][: -len(marker + "-2")]
            words = [w for w in body.replace("<", "\n").replace(">", "\n").split("\n") if w][1:]
        if words != expected:
            print("FAIL %s: the line became %r, expected %r" % (label, words, expected))
            failures += 1
        else:
            print("ok   %s -> %s" % (label, " ".join(words)))

os.write(fd, b"exit\n")
read_until(b"\0", 2)
os.close(fd)
os.waitpid(pid, 0)
sys.exit(1 if failures else 0)
