#!/usr/bin/env python3
"""A home internet line between a client and a server on loopback.

A TCP proxy that gives every connection the line's round trip (a new connection
waits one round trip before its first byte goes, as a TCP handshake does; every byte
then takes half of it each way) and makes all connections share one uplink of the
given rate (client to server), as a home line's upstream is shared by every
connection on it. Each connection keeps at most a socket buffer's worth of bytes
queued on the line, so a sender feels the line's pace. The downlink has the delay
only.

Usage: line_proxy.py LISTEN_PORT TARGET_HOST:PORT RTT_MS UP_MBIT [COUNT_FILE]

LISTEN_PORT 0 picks a free port; the port is printed on the first line of stdout.
On SIGTERM or SIGINT the proxy ends and writes the bytes the server received from
clients (the uplink's bytes) to COUNT_FILE.
"""

import asyncio
import signal
import sys

CHUNK = 16 * 1024
# Bytes a connection may have queued on the line before its sender is held: about a
# socket buffer's worth.
QUEUED_MOST = 256 * 1024


class Line:
    def __init__(self, rtt, up_rate):
        self.delay = rtt / 2
        self.rtt = rtt
        self.up_rate = up_rate  # bytes a second
        self.up_free_at = 0.0  # when the uplink has sent all it was given
        self.up_bytes = 0

    def up_arrival(self, now, size):
        """When `size` bytes handed to the uplink now reach the far end."""
        start = max(now, self.up_free_at)
        self.up_free_at = start + size / self.up_rate
        self.up_bytes += size
        return self.up_free_at + self.delay


async def pump(line, reader, writer, up):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()
    queued = 0
    room = asyncio.Event()
    room.set()

    async def deliver():
        nonlocal queued
        while True:
            item = await queue.get()
            if item is None:
                break
            at, data = item
            wait = at - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            queued -= len(data)
            if queued <= QUEUED_MOST:
                room.set()
            try:
                await writer.drain()
            except ConnectionError:
                break
        try:
            writer.write_eof()
        except (OSError, RuntimeError):
            pass

    delivering = asyncio.create_task(deliver())
    try:
        while True:
            await room.wait()
            try:
                data = await reader.read(CHUNK)
            except ConnectionError:
                data = b""
            if not data:
                break
            now = loop.time()
            at = line.up_arrival(now, len(data)) if up else now + line.delay
            queued += len(data)
            if queued > QUEUED_MOST:
                room.clear()
            queue.put_nowait((at, data))
    finally:
        queue.put_nowait(None)
        await delivering


async def connection(line, target, client_reader, client_writer):
    # The handshake's round trip before anything is sent.
    await asyncio.sleep(line.rtt)
    host, port = target
    try:
        server_reader, server_writer = await asyncio.open_connection(host, port)
    except OSError:
        client_writer.close()
        return
    await asyncio.gather(
        pump(line, client_reader, server_writer, True),
        pump(line, server_reader, client_writer, False),
        return_exceptions=True,
    )
    for w in (client_writer, server_writer):
        w.close()


async def main():
    if len(sys.argv) < 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    listen_port = int(sys.argv[1])
    host, port = sys.argv[2].rsplit(":", 1)
    line = Line(int(sys.argv[3]) / 1000.0, float(sys.argv[4]) * 1e6 / 8)
    count_file = sys.argv[5] if len(sys.argv) > 5 else None

    server = await asyncio.start_server(
        lambda r, w: connection(line, (host, int(port)), r, w), "127.0.0.1", listen_port
    )
    print(server.sockets[0].getsockname()[1], flush=True)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for s in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(s, stop.set)
    await stop.wait()
    server.close()
    if count_file:
        with open(count_file, "w") as f:
            f.write(f"{line.up_bytes}\n")


if __name__ == "__main__":
    asyncio.run(main())
