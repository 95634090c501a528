#!/usr/bin/env python3
"""A small FTP server of the tests, on the standard library's sockets.

Usage: ftppeer.py ROOT USER PASSWORD LOG [CERT KEY]. It prints its port on the
first line. With a certificate and key it offers AUTH TLS (explicit FTPS) and
protected data connections (PROT P); commands sent encrypted are logged with "(tls)".
The server's "/" is the folder ROOT, and the login folder is "/". Every command is
appended to the file LOG (PASS without its value). Passive (EPSV, PASV) and active
(EPRT, PORT) data connections, NLST, LIST, STOR, RETR, MKD, RMD, CWD, CDUP, PWD.
"""
import os
import socket
import socketserver
import sys
import threading

root, user, password, logfile = sys.argv[1:5]
lock = threading.Lock()
context = None
if len(sys.argv) > 6:
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[5], sys.argv[6])


def log(line):
    with lock:
        with open(logfile, "a", encoding="utf-8") as f:
            f.write(line + "\n")


class Session(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.wfile.write((text + "\r\n").encode("utf-8"))
        self.wfile.flush()

    def local(self, path):
        if not path.startswith("/"):
            path = self.cwd.rstrip("/") + "/" + path
        parts = []
        for p in path.split("/"):
            if p in ("", "."):
                continue
            if p == "..":
                if parts:
                    parts.pop()
                continue
            parts.append(p)
        return "/" + "/".join(parts), os.path.join(root, *parts)

    def data_socket(self):
        s = None
        if self.passive is not None:
            s, _ = self.passive.accept()
            self.passive.close()
            self.passive = None
        elif self.active is not None:
            s = socket.create_connection(self.active, timeout=10)
            self.active = None
        if s is not None and self.protect:
            s = context.wrap_socket(s, server_side=True)
        return s

    def close_data(self, s):
        if self.protect:
            try:
                s = s.unwrap()
            except (OSError, ValueError):
                pass
        s.close()

    def handle(self):
        self.cwd = "/"
        self.logged = False
        self.name = ""
        self.passive = None
        self.active = None
        self.tls = False
        self.protect = False
        self.reply("220 test peer")
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            line = raw.decode("utf-8", "replace").rstrip("\r\n")
            cmd, _, arg = line.partition(" ")
            cmd = cmd.upper()
            log(("PASS ****" if cmd == "PASS" else line) + (" (tls)" if self.tls else ""))
            if cmd == "AUTH" and context is not None and not self.tls:
                self.reply("234 go ahead")
                conn = context.wrap_socket(self.connection, server_side=True)
                self.connection = conn
                self.rfile = conn.makefile("rb")
                self.wfile = conn.makefile("wb")
                self.tls = True
            elif cmd == "PBSZ":
                self.reply("200 PBSZ=0")
            elif cmd == "PROT":
                self.protect = arg.upper() == "P" and self.tls
                self.reply("200 ok" if self.tls else "503 no TLS")
            elif cmd == "USER":
                self.name = arg
                self.reply("331 password please")
            elif cmd == "PASS":
                if self.name == user and arg == password:
                    self.logged = True
                    self.reply("230 logged in")
                else:
                    self.reply("530 login incorrect")
            elif cmd == "QUIT":
                self.reply("221 bye")
                return
            elif not self.logged:
                self.reply("530 not logged in")
            elif cmd in ("SYST",):
                self.reply("215 UNIX Type: L8")
            elif cmd == "PWD":
                self.reply('257 "%s"' % self.cwd)
            elif cmd == "TYPE" or cmd == "NOOP" or cmd == "MODE" or cmd == "STRU":
                self.reply("200 ok")
            elif cmd == "CWD":
                virtual, real = self.local(arg)
                if os.path.isdir(real):
                    self.cwd = virtual
                    self.reply("250 ok")
                else:
                    self.reply("550 no such folder")
            elif cmd == "CDUP":
                self.cwd = self.local("..")[0]
                self.reply("250 ok")
            elif cmd == "MKD":
                virtual, real = self.local(arg)
                try:
                    os.mkdir(real)
                    self.reply('257 "%s" created' % virtual)
                except OSError:
                    self.reply("550 cannot create")
            elif cmd == "RMD":
                try:
                    os.rmdir(self.local(arg)[1])
                    self.reply("250 removed")
                except OSError:
                    self.reply("550 cannot remove")
            elif cmd == "EPSV" or cmd == "PASV":
                self.passive = socket.socket()
                self.passive.bind(("127.0.0.1", 0))
                self.passive.listen(1)
                self.passive.settimeout(10)
                port = self.passive.getsockname()[1]
                if cmd == "EPSV":
                    self.reply("229 Entering Extended Passive Mode (|||%d|)" % port)
                else:
                    self.reply("227 Entering Passive Mode (127,0,0,1,%d,%d)" % (port // 256, port % 256))
            elif cmd == "EPRT":
                parts = arg.split(arg[0])
                self.active = (parts[2], int(parts[3]))
                self.reply("200 ok")
            elif cmd == "PORT":
                n = [int(x) for x in arg.split(",")]
                self.active = (".".join(map(str, n[:4])), n[4] * 256 + n[5])
                self.reply("200 ok")
            elif cmd in ("NLST", "LIST"):
                real = self.local(arg if arg and not arg.startswith("-") else ".")[1]
                if not os.path.isdir(real):
                    self.reply("550 no such folder")
                    continue
                self.reply("150 listing")
                s = self.data_socket()
                names = sorted(os.listdir(real))
                s.sendall("".join(n + "\r\n" for n in names).encode("utf-8"))
                self.close_data(s)
                self.reply("226 done")
            elif cmd == "STOR":
                virtual, real = self.local(arg)
                if not os.path.isdir(os.path.dirname(real)):
                    self.reply("553 no such folder")
                    continue
                self.reply("150 send it")
                s = self.data_socket()
                with open(real, "wb") as f:
                    while True:
                        chunk = s.recv(65536)
                        if not chunk:
                            break
                        f.write(chunk)
                self.close_data(s)
                self.reply("226 stored")
            elif cmd == "SIZE" or cmd == "MDTM":
                self.reply("550 not here")
            else:
                self.reply("502 not implemented")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


server = Server(("127.0.0.1", 0), Session)
print(server.server_address[1], flush=True)
server.serve_forever()
