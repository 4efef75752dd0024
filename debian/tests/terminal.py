"""The installed sectorsum under a pseudo-terminal of 25 x 80, as a person
meets it: keys typed when a text stands waiting on the screen, and the screen
read back through a small terminal that keeps what the program draws (text,
line ends, cursor moves and erasures; colours are dropped).

Every wait has a deadline and ends as soon as its condition holds."""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import termios
import time

ROWS, COLS = 25, 80
ORDER_PROMPT = "Vvedite koli4estvo strok i stolbcov - "
PATIENCE = 20.0


def element_prompt(row, column):
    return f"A[{row}, {column}] = ? "


class Screen:
    """The cells of the window and the cursor, fed the program's bytes."""

    _sequence = re.compile(rb"\x1b\[([?>=]?)([0-9;]*)([@-~])|\x1b([78])|\x1b.")

    def __init__(self):
        self.cells = [[" "] * COLS for _ in range(ROWS)]
        self.row = self.column = 0
        self.saved = (0, 0)
        self.pending = b""

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        at = 0
        while at < len(data):
            byte = data[at : at + 1]
            if byte == b"\x1b":
                m = self._sequence.match(data, at)
                if not m:
                    self.pending = data[at:]
                    return
                self._escape(m)
                at = m.end()
                continue
            end = at
            while end < len(data) and data[end] >= 0x20 and data[end] != 0x7F:
                end += 1
            if end > at:
                text = data[at:end]
                try:
                    self._text(text.decode("utf-8"))
                except UnicodeDecodeError:
                    self.pending = text
                    return
                at = end
                continue
            self._control(byte)
            at += 1

    def _text(self, text):
        for ch in text:
            if self.column >= COLS:
                self.column = 0
                self._line_feed()
            self.cells[self.row][self.column] = ch
            self.column += 1

    def _line_feed(self):
        if self.row == ROWS - 1:
            self.cells.pop(0)
            self.cells.append([" "] * COLS)
        else:
            self.row += 1

    def _control(self, byte):
        if byte == b"\r":
            self.column = 0
        elif byte == b"\n":
            self._line_feed()
        elif byte == b"\b":
            self.column = max(0, self.column - 1)

    def _escape(self, m):
        if m.group(4) == b"7":
            self.saved = (self.row, self.column)
            return
        if m.group(4) == b"8":
            self.row, self.column = self.saved
            return
        if m.group(3) is None or m.group(1):
            return
        numbers = [int(n) if n else 0 for n in m.group(2).split(b";")]
        first = numbers[0] or 1
        final = m.group(3)
        if final == b"C":
            self.column = min(COLS - 1, self.column + first)
        elif final == b"D":
            self.column = max(0, self.column - first)
        elif final == b"A":
            self.row = max(0, self.row - first)
        elif final == b"B":
            self.row = min(ROWS - 1, self.row + first)
        elif final in (b"H", b"f"):
            row = numbers[0] if numbers else 1
            column = numbers[1] if len(numbers) > 1 else 1
            self.row = min(ROWS, max(1, row)) - 1
            self.column = min(COLS, max(1, column)) - 1
        elif final == b"J":
            mode = numbers[0]
            if mode == 2 or mode == 3:
                self.cells = [[" "] * COLS for _ in range(ROWS)]
            elif mode == 0:
                self.cells[self.row][self.column :] = [" "] * (COLS - self.column)
                for r in range(self.row + 1, ROWS):
                    self.cells[r] = [" "] * COLS
        elif final == b"K":
            mode = numbers[0]
            if mode == 0:
                self.cells[self.row][self.column :] = [" "] * (COLS - self.column)
            elif mode == 2:
                self.cells[self.row] = [" "] * COLS

    def lines(self):
        return ["".join(row).rstrip() for row in self.cells]

    def logical_lines(self):
        """The rows, with a row as wide as the window joined to the next one:
        a line the program wrote longer than the window, wrapped."""
        joined, continues = [], False
        for row in self.cells:
            text = "".join(row)
            if continues:
                joined[-1] += text.rstrip()
            else:
                joined.append(text.rstrip())
            continues = text[-1] != " "
        return joined

    def text(self):
        return "\n".join(self.lines())


class Session:
    """The program started on a pseudo-terminal of its own."""

    def __init__(self, program="sectorsum", env=None):
        path = shutil.which(program)
        if path is None:
            raise SystemExit(f"{program} is not installed (not on PATH)")
        environment = dict(os.environ, LC_ALL="C", TERM="xterm")
        environment.update(env or {})
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.execve(path, [program], environment)
            finally:
                os._exit(127)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        self.screen = Screen()
        self.status = None
        self.closed = False

    def _read(self, timeout):
        if self.closed:
            time.sleep(min(timeout, 0.05))
            return
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            data = b""
        if not data:
            self.closed = True
            return
        # A terminal answers the program's question for the cursor's place.
        if b"\x1b[6n" in data:
            os.write(self.fd, f"\x1b[{self.screen.row + 1};{self.screen.column + 1}R".encode())
        self.screen.feed(data)

    def wait_for(self, condition, what, patience=PATIENCE):
        deadline = time.monotonic() + patience
        while not condition():
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no {what} within {patience:.0f} s; the screen:\n"
                                     + self.screen.text())
            self._read(min(left, 0.2))

    def wait_for_text(self, text):
        self.wait_for(lambda: text in self.screen.text(), repr(text))

    def answer(self, prompt, keys):
        """Types `keys` and Enter once `prompt` stands at the cursor's line."""
        def waiting():
            line = self.screen.lines()[self.screen.row]
            return line.endswith(prompt.rstrip()) and self.screen.column >= len(prompt)
        self.wait_for(waiting, f"prompt {prompt!r} waiting")
        os.write(self.fd, keys.encode() + b"\r")

    def wait_exit(self, patience=PATIENCE):
        def ended():
            if self.status is None:
                pid, status = os.waitpid(self.pid, os.WNOHANG)
                if pid:
                    self.status = os.waitstatus_to_exitcode(status)
            return self.status is not None
        try:
            self.wait_for(ended, "end of the run", patience)
        except AssertionError:
            os.kill(self.pid, signal.SIGKILL)
            raise
        # What the program wrote last is on the screen too.
        while not self.closed:
            self._read(0.05)
        return self.status


def expect(condition, message, session=None):
    if not condition:
        if session is not None:
            message += "\nthe screen:\n" + session.screen.text()
        raise AssertionError(message)


# The worked example: 2.4 and 8.4 show as 2 and 8 and are summed as typed.
WORKED_ELEMENTS = ["1", "2.4", "3", "4", "5", "6", "7", "8.4", "9"]
WORKED_SCREEN = [
    "",
    "",
    "      MATRICA",
    "",
    "    1    2    3",
    "    4    5    6",
    "    7    8    9",
    "",
    "Summa elementov lezhashih vyshe i nizhe perese4enija",
    "glavnoj i pobo4noj diagonalej  =   11",
]


def type_worked_example(session):
    session.answer(ORDER_PROMPT, "3")
    for k, element in enumerate(WORKED_ELEMENTS):
        session.answer(element_prompt(k // 3 + 1, k % 3 + 1), element)
    session.wait_for_text("diagonalej  =")
    # The program waits for Enter before it ends.
    os.write(session.fd, b"\r")
