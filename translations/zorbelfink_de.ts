<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Autorun</name>
    <message>
        <source>Wake a computer on the network at logon</source>
        <translation>Bei der Anmeldung einen Rechner im Netzwerk wecken</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Unknown parameter: %1</source>
        <translation>Unbekannter Parameter: %1</translation>
    </message>
</context>
<context>
    <name>CycleWords</name>
    <message>
        <source>no server given: nothing to wait for</source>
        <translation>kein Server angegeben: nichts, worauf zu warten wäre</translation>
    </message>
    <message>
        <source>%1 %2: not an IPv4 address or host name</source>
        <translation>%1 %2: keine IPv4-Adresse und kein Rechnername</translation>
    </message>
    <message>
        <source>%1 is not an IPv4 address or host name</source>
        <translation>%1 ist keine IPv4-Adresse und kein Rechnername</translation>
    </message>
    <message>
        <source>adapter pattern %1 is not valid</source>
        <translation>das Adaptermuster %1 ist ungültig</translation>
    </message>
    <message>
        <source>%1 %2: cannot resolve</source>
        <translation>%1 %2: lässt sich nicht auflösen</translation>
    </message>
    <message>
        <source>cannot resolve %1</source>
        <translation>%1 lässt sich nicht auflösen</translation>
    </message>
    <message>
        <source>a local address matches %1</source>
        <translation>eine lokale Adresse passt zu %1</translation>
    </message>
    <message>
        <source>no local address matches %1</source>
        <translation>keine lokale Adresse passt zu %1</translation>
    </message>
    <message>
        <source>no answer within %1</source>
        <translation>keine Antwort binnen %1</translation>
    </message>
    <message>
        <source>no answer after %1</source>
        <translation>keine Antwort nach %1</translation>
    </message>
    <message>
        <source>server %1: %2, giving up</source>
        <translation>Server %1: %2, gebe auf</translation>
    </message>
    <message>
        <source>MAC %1 from /etc/ethers (%2)</source>
        <translation>MAC %1 aus /etc/ethers (%2)</translation>
    </message>
    <message>
        <source>%1 is this machine</source>
        <translation>%1 ist dieser Rechner</translation>
    </message>
    <message>
        <source>%1 is a broadcast address</source>
        <translation>%1 ist eine Rundrufadresse</translation>
    </message>
    <message>
        <source>mac %1 is no device&apos;s MAC address: no magic packet is sent</source>
        <translation>mac %1 ist die MAC-Adresse keines Geräts: es wird kein Magic Packet gesendet</translation>
    </message>
    <message>
        <source>no MAC address: no magic packet is sent</source>
        <translation>keine MAC-Adresse: es wird kein Magic Packet gesendet</translation>
    </message>
    <message>
        <source>mac %1 is neither a MAC address nor a name in /etc/ethers</source>
        <translation>mac %1 ist weder eine MAC-Adresse noch ein Name in /etc/ethers</translation>
    </message>
    <message>
        <source>mac %1 is not a MAC address: six pairs of hex digits</source>
        <translation>mac %1 ist keine MAC-Adresse: sechs Paare Hex-Ziffern</translation>
    </message>
    <message>
        <source>%1 answers from %2, not the woken %3: another host has this address?</source>
        <translation>%1 antwortet von %2, nicht von der geweckten %3: hat ein anderer Rechner diese Adresse?</translation>
    </message>
    <message>
        <source>%1 answers ARP from %2, not the woken %3: echoes still go to the woken MAC</source>
        <translation>%1 antwortet auf ARP von %2, nicht von der geweckten %3: die Echos gehen weiter an die geweckte MAC</translation>
    </message>
    <message>
        <source>%1 is behind the router %2: the MAC that answers cannot be checked there</source>
        <translation>%1 liegt hinter dem Router %2: die antwortende MAC lässt sich dort nicht prüfen</translation>
    </message>
    <message>
        <source>server %1: %2, giving up after %3</source>
        <translation>Server %1: %2, gebe nach %3 auf</translation>
    </message>
    <message>
        <source>MAC not checked: behind the router %1</source>
        <translation>MAC nicht geprüft: hinter dem Router %1</translation>
    </message>
    <message>
        <source>ping %1 ms</source>
        <translation>Ping %1 ms</translation>
    </message>
    <message>
        <source>no ping answer</source>
        <translation>keine Ping-Antwort</translation>
    </message>
    <message>
        <source>%1, port %2 open</source>
        <translation>%1, Port %2 offen</translation>
    </message>
    <message>
        <source>%1, port %2 refused</source>
        <translation>%1, Port %2 abgelehnt</translation>
    </message>
    <message>
        <source>%1, waiting for port %2</source>
        <translation>%1, warte auf Port %2</translation>
    </message>
    <message>
        <source>%1, no answer on port %2</source>
        <translation>%1, keine Antwort auf Port %2</translation>
    </message>
    <message>
        <source>no route to %1</source>
        <translation>kein Weg zu %1</translation>
    </message>
    <message>
        <source>to %1 via %2</source>
        <translation>zu %1 über %2</translation>
    </message>
    <message>
        <source>, from %1</source>
        <translation>, von %1</translation>
    </message>
    <message>
        <source>, gateway %1</source>
        <translation>, Gateway %1</translation>
    </message>
    <message>
        <source>cannot ping: no ICMP socket allowed. Allow ping sockets for your group (sysctl net.ipv4.ping_group_range=&quot;0 2147483647&quot;) or give the program the right with setcap cap_net_raw+ep</source>
        <translation>Ping nicht möglich: kein ICMP-Socket erlaubt. Ping-Sockets für die eigene Gruppe erlauben (sysctl net.ipv4.ping_group_range=&quot;0 2147483647&quot;) oder dem Programm das Recht mit setcap cap_net_raw+ep geben</translation>
    </message>
    <message>
        <source>%1; gave up after %2</source>
        <translation>%1; nach %2 aufgegeben</translation>
    </message>
    <message>
        <source>another host answers at this address (%1)</source>
        <translation>unter dieser Adresse antwortet ein anderer Rechner (%1)</translation>
    </message>
    <message>
        <source>port %1 refused</source>
        <translation>Port %1 abgelehnt</translation>
    </message>
    <message>
        <source>no answer on port %1</source>
        <translation>keine Antwort auf Port %1</translation>
    </message>
    <message>
        <source>server %1: %2</source>
        <translation>Server %1: %2</translation>
    </message>
    <message>
        <source>%1 %2 %3 adapter(s)</source>
        <translation>%1 %2 %3 Adapter</translation>
    </message>
</context>
<context>
    <name>ErrnoWords</name>
    <message>
        <source>only part of it went out</source>
        <translation>nur ein Teil davon ging hinaus</translation>
    </message>
    <message>
        <source>network unreachable</source>
        <translation>Netz nicht erreichbar</translation>
    </message>
    <message>
        <source>host unreachable</source>
        <translation>Rechner nicht erreichbar</translation>
    </message>
    <message>
        <source>permission denied</source>
        <translation>keine Berechtigung</translation>
    </message>
    <message>
        <source>no such network interface</source>
        <translation>keine solche Netzwerkschnittstelle</translation>
    </message>
    <message>
        <source>no buffer space</source>
        <translation>kein Pufferplatz</translation>
    </message>
    <message>
        <source>address not available</source>
        <translation>Adresse nicht verfügbar</translation>
    </message>
    <message>
        <source>network is down</source>
        <translation>Netz ist aus</translation>
    </message>
</context>
<context>
    <name>ExitStatus</name>
    <message>
        <source>signal %1</source>
        <translation>Signal %1</translation>
    </message>
    <message>
        <source>broadcast %1: not an IPv4 address</source>
        <translation>broadcast %1: keine IPv4-Adresse</translation>
    </message>
</context>
<context>
    <name>GiveUpHint</name>
    <message>
        <source>hint: %1 has no carrier (cable or link down), so the packet cannot leave</source>
        <translation>Hinweis: %1 hat keinen Träger (Kabel oder Verbindung getrennt), daher kann das Paket nicht hinaus</translation>
    </message>
    <message>
        <source>hint: the server is behind the router %1, which a broadcast to 255.255.255.255 does not cross; add broadcast with the server&apos;s subnet broadcast address (or its own address)</source>
        <translation>Hinweis: der Server liegt hinter dem Router %1, den ein Rundruf an 255.255.255.255 nicht überquert; broadcast mit der Rundrufadresse des Server-Subnetzes (oder seiner eigenen Adresse) angeben</translation>
    </message>
    <message>
        <source>hint: run `zorbelfink listen` on the server to see whether the packet arrives</source>
        <translation>Hinweis: `zorbelfink listen` auf dem Server zeigt, ob das Paket ankommt</translation>
    </message>
</context>
<context>
    <name>HelpText</name>
    <message>
        <source>help.txt</source>
        <translation>help_de.txt</translation>
    </message>
</context>
<context>
    <name>HelpViewer</name>
    <message>
        <source>Previous page</source>
        <translation>Vorige Seite</translation>
    </message>
    <message>
        <source>Next page</source>
        <translation>Nächste Seite</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
</context>
<context>
    <name>HistoryFile</name>
    <message>
        <source>cannot rewind %1 (%2)</source>
        <translation>%1 lässt sich nicht zurückspulen (%2)</translation>
    </message>
    <message>
        <source>%1 cannot be read (%2)</source>
        <translation>%1 lässt sich nicht lesen (%2)</translation>
    </message>
    <message>
        <source>cannot write %1 (%2)</source>
        <translation>%1 lässt sich nicht schreiben (%2)</translation>
    </message>
    <message>
        <source>cannot replace %1 (%2)</source>
        <translation>%1 lässt sich nicht ersetzen (%2)</translation>
    </message>
    <message>
        <source>no place for the history file</source>
        <translation>kein Ort für die Verlaufsdatei</translation>
    </message>
    <message>
        <source>not saved: %1</source>
        <translation>nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>%1 is a folder</source>
        <translation>%1 ist ein Ordner</translation>
    </message>
    <message>
        <source>%1 is a symbolic link</source>
        <translation>%1 ist ein symbolischer Link</translation>
    </message>
    <message>
        <source>%1 is not a regular file</source>
        <translation>%1 ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>%1 is not a folder</source>
        <translation>%1 ist kein Ordner</translation>
    </message>
    <message>
        <source>cannot create %1 (%2)</source>
        <translation>%1 lässt sich nicht anlegen (%2)</translation>
    </message>
    <message>
        <source>cannot write in %1 (%2)</source>
        <translation>in %1 lässt sich nicht schreiben (%2)</translation>
    </message>
    <message>
        <source>cannot open %1 (%2)</source>
        <translation>%1 lässt sich nicht öffnen (%2)</translation>
    </message>
    <message>
        <source>cannot lock %1 (%2)</source>
        <translation>%1 lässt sich nicht sperren (%2)</translation>
    </message>
    <message>
        <source>another run held %1 for %2 s</source>
        <translation>ein anderer Lauf hielt %1 %2 s lang</translation>
    </message>
    <message>
        <source>cannot find a free temporary name beside %1</source>
        <translation>kein freier vorläufiger Name neben %1 zu finden</translation>
    </message>
</context>
<context>
    <name>Launcher</name>
    <message>
        <source>Wake %1 and wait until it answers</source>
        <translation>%1 wecken und warten, bis er antwortet</translation>
    </message>
</context>
<context>
    <name>LedWords</name>
    <message>
        <source>red</source>
        <translation>rot</translation>
    </message>
    <message>
        <source>green</source>
        <translation>grün</translation>
    </message>
    <message>
        <source>white</source>
        <translation>weiß</translation>
    </message>
    <message>
        <source>yellow</source>
        <translation>gelb</translation>
    </message>
    <message>
        <source>cyan</source>
        <translation>türkis</translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation>Adapter</translation>
    </message>
    <message>
        <source>Router</source>
        <translation>Router</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message>
        <source>Wake-time history</source>
        <translation>Aufwachzeit-Verlauf</translation>
    </message>
    <message>
        <source>Autorun entry</source>
        <translation>Autostart-Eintrag</translation>
    </message>
    <message>
        <source>not used</source>
        <translation>nicht verwendet</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>answered in %1 ms</source>
        <translation>antwortet in %1 ms</translation>
    </message>
    <message>
        <source>white, not checked yet</source>
        <translation>weiß, noch nicht geprüft</translation>
    </message>
    <message>
        <source>an autorun entry is in place</source>
        <translation>ein Autostart-Eintrag ist vorhanden</translation>
    </message>
    <message>
        <source>autorun entry added: it runs this command line at each login</source>
        <translation>Autostart-Eintrag angelegt: er startet diese Befehlszeile bei jeder Anmeldung</translation>
    </message>
    <message>
        <source>the autorun entry could not be written</source>
        <translation>der Autostart-Eintrag konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>autorun entry removed</source>
        <translation>Autostart-Eintrag entfernt</translation>
    </message>
    <message>
        <source>the autorun entry could not be removed</source>
        <translation>der Autostart-Eintrag konnte nicht entfernt werden</translation>
    </message>
    <message>
        <source>command line copied to the clipboard</source>
        <translation>Befehlszeile in die Zwischenablage kopiert</translation>
    </message>
    <message>
        <source>desktop launcher created</source>
        <translation>Starter auf dem Schreibtisch angelegt</translation>
    </message>
    <message>
        <source>the desktop launcher could not be created</source>
        <translation>der Starter auf dem Schreibtisch konnte nicht angelegt werden</translation>
    </message>
    <message>
        <source>on course for a warm start</source>
        <translation>im Zeitrahmen eines warmen Starts</translation>
    </message>
    <message>
        <source>slower than a warm start, on course for a cold start</source>
        <translation>langsamer als ein warmer Start, im Zeitrahmen eines kalten Starts</translation>
    </message>
    <message>
        <source>slower than a cold start</source>
        <translation>langsamer als ein kalter Start</translation>
    </message>
    <message>
        <source>over three minutes: the wake-up has likely failed</source>
        <translation>über drei Minuten: das Aufwecken ist wohl fehlgeschlagen</translation>
    </message>
    <message>
        <source>wake-up progress</source>
        <translation>Fortschritt des Aufweckens</translation>
    </message>
    <message>
        <source>awake</source>
        <translation>wach</translation>
    </message>
</context>
<context>
    <name>Listen</name>
    <message>
        <source>%1 &apos;%2&apos; is not valid here</source>
        <translation>%1 &apos;%2&apos; ist hier nicht gültig</translation>
    </message>
    <message>
        <source>listen takes timeout &lt;ms&gt; and wakeport &lt;n&gt;, not &apos;%1&apos;</source>
        <translation>listen nimmt timeout &lt;ms&gt; und wakeport &lt;n&gt;, nicht &apos;%1&apos;</translation>
    </message>
    <message>
        <source>listening for %1 ms</source>
        <translation>lausche %1 ms lang</translation>
    </message>
    <message>
        <source>listening until Ctrl+C</source>
        <translation>lausche bis Strg+C</translation>
    </message>
    <message>
        <source>stopped, %1 magic packet(s) seen</source>
        <translation>beendet, %1 Magic Packet(s) gesehen</translation>
    </message>
    <message>
        <source>time is up, %1 magic packet(s) seen</source>
        <translation>Zeit ist um, %1 Magic Packet(s) gesehen</translation>
    </message>
    <message>
        <source>UDP port %1 is listened to anyway</source>
        <translation>UDP-Port %1 wird ohnehin beobachtet</translation>
    </message>
</context>
<context>
    <name>ListenWords</name>
    <message>
        <source>%1 MACs</source>
        <translation>%1 MACs</translation>
    </message>
    <message>
        <source>%1 more magic packet(s) for %2, from %3 sender(s)</source>
        <translation>%1 weitere Magic Packet(s) für %2, von %3 Absender(n)</translation>
    </message>
    <message>
        <source>: magic packet for %1</source>
        <translation>: Magic Packet für %1</translation>
    </message>
    <message>
        <source>, for another MAC</source>
        <translation>, für eine andere MAC</translation>
    </message>
    <message>
        <source>, for this machine (%1)</source>
        <translation>, für diesen Rechner (%1)</translation>
    </message>
    <message>
        <source>(MAC not seen)</source>
        <translation>(MAC nicht gesehen)</translation>
    </message>
    <message>
        <source>, from %1</source>
        <translation>, von %1</translation>
    </message>
    <message>
        <source> to UDP port %1</source>
        <translation> an UDP-Port %1</translation>
    </message>
    <message>
        <source> as EtherType 0x0842</source>
        <translation> als EtherType 0x0842</translation>
    </message>
    <message>
        <source>, SecureOn password of %1 bytes</source>
        <translation>, SecureOn-Passwort mit %1 Bytes</translation>
    </message>
    <message>
        <source>watching every interface: UDP to any port and EtherType 0x0842 frames</source>
        <translation>beobachte jede Schnittstelle: UDP an jeden Port und EtherType-0x0842-Rahmen</translation>
    </message>
    <message>
        <source>watching UDP ports %1 on every interface</source>
        <translation>beobachte die UDP-Ports %1 auf jeder Schnittstelle</translation>
    </message>
    <message>
        <source>watching UDP port %1 on every interface</source>
        <translation>beobachte den UDP-Port %1 auf jeder Schnittstelle</translation>
    </message>
    <message>
        <source>watching nothing: no socket could be had</source>
        <translation>beobachte nichts: kein Socket war zu bekommen</translation>
    </message>
    <message>
        <source>raw EtherType 0x0842 frames and UDP to other ports: not seen, a packet socket needs CAP_NET_RAW</source>
        <translation>rohe EtherType-0x0842-Rahmen und UDP an andere Ports: nicht gesehen, ein Packet-Socket braucht CAP_NET_RAW</translation>
    </message>
    <message>
        <source>UDP port %1: not seen, %2</source>
        <translation>UDP-Port %1: nicht gesehen, %2</translation>
    </message>
    <message>
        <source>ports below 1024 need CAP_NET_BIND_SERVICE</source>
        <translation>Ports unter 1024 brauchen CAP_NET_BIND_SERVICE</translation>
    </message>
    <message>
        <source>another program listens on it</source>
        <translation>ein anderes Programm lauscht darauf</translation>
    </message>
</context>
<context>
    <name>MagicPacket</name>
    <message>
        <source>broadcast %1: not an IPv4 address; no packet sent there</source>
        <translation>Rundruf %1: keine IPv4-Adresse; dorthin wird kein Paket gesendet</translation>
    </message>
    <message>
        <source>magic packet not sent to %1: %2</source>
        <translation>Magic Packet nicht an %1 gesendet: %2</translation>
    </message>
    <message>
        <source>magic packet sent to %1 only: the broadcast failed, %2</source>
        <translation>Magic Packet nur an %1 gesendet: der Rundruf schlug fehl, %2</translation>
    </message>
    <message>
        <source>magic packet not sent: %1</source>
        <translation>Magic Packet nicht gesendet: %1</translation>
    </message>
    <message>
        <source>magic packet sent to port %1: port %2 needs CAP_NET_RAW</source>
        <translation>Magic Packet an Port %1 gesendet: Port %2 braucht CAP_NET_RAW</translation>
    </message>
    <message>
        <source>magic packet not sent: the password must be 4 or 6 bytes written like a MAC</source>
        <translation>Magic Packet nicht gesendet: das Passwort muss 4 oder 6 Bytes haben, geschrieben wie eine MAC</translation>
    </message>
</context>
<context>
    <name>NumberNotes</name>
    <message>
        <source>no port is checked</source>
        <translation>es wird kein Port geprüft</translation>
    </message>
    <message>
        <source>the default port is used</source>
        <translation>der Standardport wird verwendet</translation>
    </message>
    <message>
        <source>%1 &apos;%2&apos; is not a port (%3 to 65535); %4</source>
        <translation>%1 &apos;%2&apos; ist kein Port (%3 bis 65535); %4</translation>
    </message>
    <message>
        <source>%1 has no port; %2</source>
        <translation>%1 hat keinen Port; %2</translation>
    </message>
    <message>
        <source>%1 has no value; %2 is used</source>
        <translation>%1 hat keinen Wert; %2 wird verwendet</translation>
    </message>
    <message>
        <source>%1 has no front value; %2 is used</source>
        <translation>%1 hat keinen Wert für den Vordergrund; %2 wird verwendet</translation>
    </message>
    <message>
        <source>%1 has no back value; %2 is used</source>
        <translation>%1 hat keinen Wert für den Hintergrund; %2 wird verwendet</translation>
    </message>
    <message>
        <source>%1 front value</source>
        <translation>%1 (Vordergrund)</translation>
    </message>
    <message>
        <source>%1 back value</source>
        <translation>%1 (Hintergrund)</translation>
    </message>
    <message>
        <source>%1 &apos;%2&apos; is negative; %3 is used</source>
        <translation>%1 &apos;%2&apos; ist negativ; %3 wird verwendet</translation>
    </message>
    <message>
        <source>%1 &apos;%2&apos; is out of range; %3 is used</source>
        <translation>%1 &apos;%2&apos; liegt außerhalb des Bereichs; %3 wird verwendet</translation>
    </message>
    <message>
        <source>%1 &apos;%2&apos; is not a number; %3 is used</source>
        <translation>%1 &apos;%2&apos; ist keine Zahl; %3 wird verwendet</translation>
    </message>
    <message>
        <source>%1 has no address; only the usual broadcast is sent</source>
        <translation>%1 hat keine Adresse; nur der übliche Rundruf wird gesendet</translation>
    </message>
</context>
<context>
    <name>PasswordFile</name>
    <message>
        <source>password &apos;@&apos; names no file</source>
        <translation>password &apos;@&apos; nennt keine Datei</translation>
    </message>
    <message>
        <source>password file %1 cannot be read (%2)</source>
        <translation>die Passwortdatei %1 lässt sich nicht lesen (%2)</translation>
    </message>
    <message>
        <source>password file %1 is not a regular file</source>
        <translation>die Passwortdatei %1 ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>password file %1 may be read by other users (mode %2): it must be 0600 or stricter</source>
        <translation>die Passwortdatei %1 ist für andere Benutzer lesbar (Modus %2): sie muss 0600 oder strenger sein</translation>
    </message>
    <message>
        <source>password file %1 holds more than a password</source>
        <translation>die Passwortdatei %1 enthält mehr als ein Passwort</translation>
    </message>
</context>
<context>
    <name>Program</name>
    <message>
        <source>wake-on-LAN and confirm</source>
        <translation>Wake-on-LAN mit Bestätigung</translation>
    </message>
    <message>
        <source>configuration mode needs a screen (%1)</source>
        <translation>der Einrichtungsmodus braucht einen Bildschirm (%1)</translation>
    </message>
    <message>
        <source>no display found</source>
        <translation>keine Anzeige gefunden</translation>
    </message>
    <message>
        <source>install qt6-wayland for the Wayland display</source>
        <translation>für die Wayland-Anzeige qt6-wayland installieren</translation>
    </message>
    <message>
        <source>the window module cannot be loaded: %1</source>
        <translation>das Fenstermodul lässt sich nicht laden: %1</translation>
    </message>
    <message>
        <source>no window (%1); the run goes on without one</source>
        <translation>kein Fenster (%1); der Lauf geht ohne Fenster weiter</translation>
    </message>
    <message>
        <source>WAYLAND_DISPLAY is set (%1), but Qt&apos;s Wayland platform plugin (libqwayland) is not installed: install the package qt6-wayland</source>
        <translation>WAYLAND_DISPLAY ist gesetzt (%1), aber das Wayland-Plattform-Plugin von Qt (libqwayland) ist nicht installiert: bitte das Paket qt6-wayland installieren</translation>
    </message>
    <message>
        <source>; meanwhile the window uses X</source>
        <translation>; bis dahin nutzt das Fenster X</translation>
    </message>
    <message>
        <source>stopped by %1</source>
        <translation>beendet durch %1</translation>
    </message>
    <message>
        <source>history: %1</source>
        <translation>Verlauf: %1</translation>
    </message>
    <message>
        <source>the wake-up took %1 ms (fail); no window to hold open</source>
        <translation>das Aufwecken dauerte %1 ms (fehlgeschlagen); kein Fenster, das offen bleiben könnte</translation>
    </message>
</context>
<context>
    <name>StartLine</name>
    <message>
        <source>waking %1</source>
        <translation>wecke %1</translation>
    </message>
    <message>
        <source>checking %1 every %2 ms</source>
        <translation>prüfe %1 alle %2 ms</translation>
    </message>
    <message>
        <source>no server to check</source>
        <translation>kein Server zu prüfen</translation>
    </message>
    <message>
        <source>giving up after %1</source>
        <translation>gebe nach %1 auf</translation>
    </message>
</context>
<context>
    <name>StatusLayout</name>
    <message>
        <source>Adapter (local IP)</source>
        <translation>Adapter (lokale IP)</translation>
    </message>
    <message>
        <source>Local adapter address or pattern, for example 192.168.*.*, leave empty if not needed</source>
        <translation>Lokale Adapteradresse oder Muster, zum Beispiel 192.168.*.*, leer lassen, wenn nicht gebraucht</translation>
    </message>
    <message>
        <source>Router IP address</source>
        <translation>Router-IP-Adresse</translation>
    </message>
    <message>
        <source>Some always-on device to ping, typically a router, leave empty if not needed</source>
        <translation>Ein stets eingeschaltetes Gerät zum Anpingen, meist ein Router, leer lassen, wenn nicht gebraucht</translation>
    </message>
    <message>
        <source>Server IP address</source>
        <translation>Server-IP-Adresse</translation>
    </message>
    <message>
        <source>MAC address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>IP address of device to wake up, used to test if WOL succeeded.</source>
        <translation>IP-Adresse des zu weckenden Geräts, prüft, ob das Wecken gelungen ist.</translation>
    </message>
    <message>
        <source>MAC address of device to wake up, for example 01:23:45:67:89:AB, use the &lt; button to copy the discovered mac address</source>
        <translation>MAC-Adresse des zu weckenden Geräts, zum Beispiel 01:23:45:67:89:AB, der Knopf &lt; übernimmt die gefundene MAC-Adresse</translation>
    </message>
    <message>
        <source>Copy the discovered MAC address</source>
        <translation>Gefundene MAC-Adresse übernehmen</translation>
    </message>
    <message>
        <source>Retry time (msec)</source>
        <translation>Wartezeit (ms)</translation>
    </message>
    <message>
        <source>Retry time in msec</source>
        <translation>Wartezeit je Prüfung in Millisekunden</translation>
    </message>
    <message>
        <source>More keywords and their values, as on the command line, for example history all, see help</source>
        <translation>Weitere Schlüsselwörter mit ihren Werten, wie auf der Befehlszeile, zum Beispiel history all, siehe Hilfe</translation>
    </message>
    <message>
        <source>If a check fails retry / delay will be used. Always applies when using GUI. Minimal 300.</source>
        <translation>Schlägt eine Prüfung fehl, wird so lange gewartet. Gilt im Fenster immer. Mindestens 300.</translation>
    </message>
    <message>
        <source>Other (see help)</source>
        <translation>Weitere (s. Hilfe)</translation>
    </message>
    <message>
        <source>Command line</source>
        <translation>Befehlszeile</translation>
    </message>
    <message>
        <source>Add autostart entry</source>
        <translation>Autostart-Eintrag anlegen</translation>
    </message>
    <message>
        <source>Create the autostart entry, which runs this command line at each login, requires valid command line</source>
        <translation>Den Autostart-Eintrag anlegen, der diese Befehlszeile bei jeder Anmeldung startet, braucht eine gültige Befehlszeile</translation>
    </message>
    <message>
        <source>Remove autostart entry</source>
        <translation>Autostart-Eintrag entfernen</translation>
    </message>
    <message>
        <source>Remove the autostart entry</source>
        <translation>Den Autostart-Eintrag entfernen</translation>
    </message>
    <message>
        <source>Create desktop launcher</source>
        <translation>Starter anlegen</translation>
    </message>
    <message>
        <source>Create a desktop launcher, requires server IP to be set</source>
        <translation>Einen Starter auf dem Schreibtisch anlegen, braucht eine Server-IP</translation>
    </message>
    <message>
        <source>Copy command line</source>
        <translation>Befehlszeile kopieren</translation>
    </message>
    <message>
        <source>Copy the command line to the clipboard</source>
        <translation>Die Befehlszeile in die Zwischenablage kopieren</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Show the help text</source>
        <translation>Den Hilfetext zeigen</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Exit zorbelfink</source>
        <translation>Zorbelfink beenden</translation>
    </message>
</context>
<context>
    <name>StatusLines</name>
    <message>
        <source>adapter %1</source>
        <translation>Adapter %1</translation>
    </message>
    <message>
        <source>router %1</source>
        <translation>Router %1</translation>
    </message>
    <message>
        <source>server %1</source>
        <translation>Server %1</translation>
    </message>
    <message>
        <source>history</source>
        <translation>Verlauf</translation>
    </message>
</context>
<context>
    <name>Usage</name>
    <message>
        <source>Usage: zorbelfink [KEYWORD [VALUE]...]...
       zorbelfink listen [timeout MS] [wakeport PORT]
       zorbelfink --help | --version
Wakes a computer with a wake-on-LAN magic packet and waits until it answers
a ping. Without keywords it opens configuration mode. On the machine that
should wake, `listen` tells its Wake-on setting and every magic packet that
arrives.

Keywords (any case):
  server ADDRESS     address or name of the computer to wake (also server_ip)
  mac MAC            its MAC address or /etc/ethers name (also server_mac)
  router ADDRESS     an always-on device to ping first (also router_ip)
  adapter PATTERN    a local address to hold, as 192.168.*.* (also adapter_ip)
  retry MS           length of one check, at least 1200
  linger MS          how long the window stays after success (default -1000)
  slow               every check waits its full retry time
  all                not done while the adapter or router LED is red
  quick              ping the sleeping server ten times a second, go on at once
  history            learn and predict the server&apos;s wake-up times
  clear              with history: start the history file afresh
  border N           0 no window, 1 no border, 2 tool frame (also window)
  color FRONT BACK   text and background colours as $BBGGRR
  black              white text on black
  gui                configuration mode
  help               the full help text (also ? and /?)
  timeout MS         give up when the server has not answered by then
  status             an exit code that tells how the run ended
  verify             an answer from a MAC not the woken one does not count
  service PORT       awake only once this TCP port accepts a connection
  wakeport PORT      UDP port of the magic packet (default 0, 9 unprivileged)
  password HEX|@FILE SecureOn password, 4 or 6 bytes like a MAC, or a 0600 file
  broadcast ADDRESS  also send the packet here (as 192.168.1.255)

Options (as the first parameter):
  -h, --help         this text
  -V, --version      the version

More in `zorbelfink help` and `man zorbelfink`; what setcap cap_net_raw+ep
gives the program is in the manual page under PING PERMISSIONS.
</source>
        <translation>Aufruf: zorbelfink [SCHLÜSSELWORT [WERT]...]...
        zorbelfink listen [timeout MS] [wakeport PORT]
        zorbelfink --help | --version
Weckt einen Rechner mit einem Wake-on-LAN-Paket und wartet, bis er auf einen
Ping antwortet. Ohne Schlüsselwörter öffnet er den Einrichtungsmodus. Auf dem
Rechner, der geweckt werden soll, nennt `listen` seine Wake-on-Einstellung und
jedes ankommende Weckpaket.

Schlüsselwörter (englisch, Groß-/Kleinschreibung egal):
  server ADRESSE     Adresse oder Name des zu weckenden Geräts (auch server_ip)
  mac MAC            seine MAC-Adresse oder /etc/ethers-Name (auch server_mac)
  router ADRESSE     stets laufendes Gerät, wird zuerst gepingt (auch router_ip)
  adapter MUSTER     nötige lokale Adresse, etwa 192.168.*.* (auch adapter_ip)
  retry MS           Dauer einer Prüfung, mindestens 1200
  linger MS          wie lange das Fenster nach Erfolg bleibt (Vorgabe -1000)
  slow               jede Prüfung wartet ihre volle Wartezeit
  all                nicht fertig, solange die Adapter- oder Router-LED rot ist
  quick              schlafenden Server zehnmal je Sekunde pingen, sofort weiter
  history            Aufwachzeiten des Servers lernen und vorhersagen
  clear              mit history: die Verlaufsdatei neu beginnen
  border N           0 kein Fenster, 1 randlos, 2 Werkzeugrahmen (auch window)
  color VORN HINTEN  Text- und Hintergrundfarbe als $BBGGRR
  black              weißer Text auf Schwarz
  gui                Einrichtungsmodus
  help               der ganze Hilfetext (auch ? und /?)
  timeout MS         aufgeben, wenn der Server bis dahin nicht geantwortet hat
  status             ein Rückgabewert, der sagt, wie der Lauf endete
  verify             Antwort einer anderen als der geweckten MAC zählt nicht
  service PORT       erst wach, wenn dieser TCP-Port eine Verbindung annimmt
  wakeport PORT      UDP-Port des Weckpakets (Vorgabe 0, ohne Recht 9)
  password HEX|@FILE SecureOn-Passwort, 4 oder 6 Bytes wie MAC, oder 0600-Datei
  broadcast ADRESSE  das Paket auch hierhin senden (etwa 192.168.1.255)

Optionen (als erster Parameter):
  -h, --help         dieser Text
  -V, --version      die Version

Mehr in `zorbelfink help` und `man zorbelfink`; was setcap cap_net_raw+ep
dem Programm gibt, steht in der Handbuchseite unter PING PERMISSIONS.
</translation>
    </message>
</context>
<context>
    <name>WakeOnWords</name>
    <message>
        <source>  arm it now: sudo ethtool -s %1 wol g</source>
        <translation>  jetzt einschalten: sudo ethtool -s %1 wol g</translation>
    </message>
    <message>
        <source>  and after a reboot: a systemd .link file, e.g. /etc/systemd/network/50-wol-%1.link with [Match] OriginalName=%1 and [Link] WakeOnLan=magic</source>
        <translation>  und nach einem Neustart: eine systemd-.link-Datei, z. B. /etc/systemd/network/50-wol-%1.link mit [Match] OriginalName=%1 und [Link] WakeOnLan=magic</translation>
    </message>
    <message>
        <source>  or with NetworkManager: nmcli connection modify &lt;its connection&gt; 802-3-ethernet.wake-on-lan magic</source>
        <translation>  oder mit NetworkManager: nmcli connection modify &lt;ihre Verbindung&gt; 802-3-ethernet.wake-on-lan magic</translation>
    </message>
    <message>
        <source>  enable it now: echo enabled | sudo tee %1</source>
        <translation>  jetzt einschalten: echo enabled | sudo tee %1</translation>
    </message>
    <message>
        <source>  and after a reboot: a udev rule, e.g. /etc/udev/rules.d/50-wakeup-%1.rules with ACTION==&quot;add&quot;, SUBSYSTEM==&quot;net&quot;, NAME==&quot;%1&quot;, ATTR{device/power/wakeup}=&quot;enabled&quot;</source>
        <translation>  und nach einem Neustart: eine udev-Regel, z. B. /etc/udev/rules.d/50-wakeup-%1.rules mit ACTION==&quot;add&quot;, SUBSYSTEM==&quot;net&quot;, NAME==&quot;%1&quot;, ATTR{device/power/wakeup}=&quot;enabled&quot;</translation>
    </message>
    <message>
        <source>%1%2: %3, but the kernel&apos;s wakeup for its device is disabled: a magic packet does not wake this machine</source>
        <translation>%1%2: %3, aber das Wecken durch sein Gerät ist im Kernel ausgeschaltet: ein Magic Packet weckt diesen Rechner nicht</translation>
    </message>
    <message>
        <source>  the kernel&apos;s wakeup for its device is disabled too:</source>
        <translation>  auch das Wecken durch sein Gerät ist im Kernel ausgeschaltet:</translation>
    </message>
    <message>
        <source>%1%2: cannot wake this machine: its driver has no Wake-on-LAN</source>
        <translation>%1%2: kann diesen Rechner nicht wecken: sein Treiber kennt kein Wake-on-LAN</translation>
    </message>
    <message>
        <source>%1%2: Wake-on setting not known: %3</source>
        <translation>%1%2: Wake-on-Einstellung unbekannt: %3</translation>
    </message>
    <message>
        <source>the kernel&apos;s answer could not be read</source>
        <translation>die Antwort des Kernels ließ sich nicht lesen</translation>
    </message>
    <message>
        <source>Wake-on %1, supports %2</source>
        <translation>Wake-on %1, unterstützt %2</translation>
    </message>
    <message>
        <source>%1%2: %3: cannot wake on a magic packet</source>
        <translation>%1%2: %3: kann nicht durch ein Magic Packet aufwachen</translation>
    </message>
    <message>
        <source>%1%2: %3: a magic packet wakes this machine</source>
        <translation>%1%2: %3: ein Magic Packet weckt diesen Rechner</translation>
    </message>
    <message>
        <source>%1%2: %3: magic packet wake is off</source>
        <translation>%1%2: %3: Wecken per Magic Packet ist aus</translation>
    </message>
    <message>
        <source>%1%2: reading the Wake-on setting needs root: sudo zorbelfink listen, or sudo ethtool %1</source>
        <translation>%1%2: die Wake-on-Einstellung kann nur root lesen: sudo zorbelfink listen oder sudo ethtool %1</translation>
    </message>
</context>
</TS>
