#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# A TCP proxy on 127.0.0.1 to a PostgreSQL server's unix socket that holds every chunk for half
# the round trip given, each way: a till on a slow network (a shop's Wi-Fi) for the benchmarks.
# Prints "PORT n" once it listens, then forwards until it is killed.
# Usage: bench/delay_proxy.py SOCKET ROUND_TRIP_MS
import asyncio
import sys

SOCKET = sys.argv[1]
HALF = float(sys.argv[2]) / 2000.0


async def pipe(reader, writer):
    try:
        while chunk := await reader.read(65536):
            await asyncio.sleep(HALF)
            writer.write(chunk)
            await writer.drain()
    except ConnectionError:
        pass
    finally:
        writer.close()


async def serve(till_reader, till_writer):
    server_reader, server_writer = await asyncio.open_unix_connection(SOCKET)
    await asyncio.gather(pipe(till_reader, server_writer), pipe(server_reader, till_writer))


async def main():
    listener = await asyncio.start_server(serve, "127.0.0.1", 0)
    print("PORT", listener.sockets[0].getsockname()[1], flush=True)
    async with listener:
        await listener.serve_forever()


asyncio.run(main())
