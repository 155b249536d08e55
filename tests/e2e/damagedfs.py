#!/usr/bin/python3
"""A medium that returns one wrong byte: a FUSE file system that passes every call through to a
backing folder, except that a read of a file whose content begins with the marker "ABIME" gets the
byte at offset 100 turned over. Writes reach the backing folder as they are, so a copy made there
is right and only reading it back from the medium shows the damage.

    /usr/bin/python3 damagedfs.py BACKING MOUNTPOINT [GATE]

With GATE, a listing of a folder named "attente", or an opening of a file named "attente.txt",
waits while the file GATE exists, and the medium makes the file GATE.atteint once it waits: a test
holds a walk or a copy there until it removes GATE.

It stays in the foreground until the mount point is unmounted (fusermount -u MOUNTPOINT). The
kernel's page cache is left on (no direct_io): a read served from the cache gets the bytes as
they were written, one from the file system the damaged byte.
"""

import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations

MARKER = b"ABIME"
DAMAGED_OFFSET = 100


class DamagedMedium(Operations):
    def __init__(self, backing, gate=None):
        self.backing = os.path.realpath(backing)
        self.gate = gate

    def _path(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def __call__(self, operation, *arguments):
        try:
            return super().__call__(operation, *arguments)
        except OSError as error:
            raise FuseOSError(error.errno or errno.EIO) from error

    def access(self, path, mode):
        if not os.access(self._path(path), mode):
            raise FuseOSError(errno.EACCES)

    def chmod(self, path, mode):
        os.chmod(self._path(path), mode)

    def chown(self, path, uid, gid):
        os.lchown(self._path(path), uid, gid)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_RDWR | os.O_CREAT | os.O_EXCL, mode)

    def flush(self, path, fh):
        return 0

    def fsync(self, path, datasync, fh):
        if datasync:
            os.fdatasync(fh)
        else:
            os.fsync(fh)
        return 0

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        return {
            key: getattr(st, key)
            for key in (
                "st_atime",
                "st_ctime",
                "st_gid",
                "st_mode",
                "st_mtime",
                "st_nlink",
                "st_size",
                "st_uid",
                "st_blocks",
            )
        }

    def link(self, target, source):
        os.link(self._path(source), self._path(target))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def open(self, path, flags):
        self._wait_at_gate(path, "attente.txt")
        # A file opened to write is opened to read too: the kernel reads through the same handle
        # to fill a cached page that a write covers only in part.
        access = flags & os.O_ACCMODE
        return os.open(self._path(path), os.O_RDWR if access != os.O_RDONLY else os.O_RDONLY)

    def read(self, path, size, offset, fh):
        data = os.pread(fh, size, offset)
        if offset <= DAMAGED_OFFSET < offset + len(data) and os.pread(fh, len(MARKER), 0) == MARKER:
            damaged = bytearray(data)
            damaged[DAMAGED_OFFSET - offset] ^= 0xFF
            data = bytes(damaged)
        return data

    def _wait_at_gate(self, path, name):
        if self.gate and os.path.basename(path) == name and os.path.exists(self.gate):
            with open(self.gate + ".atteint", "w"):
                pass
            while os.path.exists(self.gate):
                time.sleep(0.05)

    def readdir(self, path, fh):
        self._wait_at_gate(path, "attente")
        return [".", ".."] + os.listdir(self._path(path))

    def readlink(self, path):
        return os.readlink(self._path(path))

    def release(self, path, fh):
        os.close(fh)
        return 0

    def rename(self, old, new):
        os.rename(self._path(old), self._path(new))

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        return {
            key: getattr(st, key)
            for key in (
                "f_bavail",
                "f_bfree",
                "f_blocks",
                "f_bsize",
                "f_favail",
                "f_ffree",
                "f_files",
                "f_flag",
                "f_frsize",
                "f_namemax",
            )
        }

    def symlink(self, target, source):
        os.symlink(source, self._path(target))

    def truncate(self, path, length, fh=None):
        if fh is None:
            os.truncate(self._path(path), length)
        else:
            os.ftruncate(fh, length)

    def unlink(self, path):
        os.unlink(self._path(path))

    def utimens(self, path, times=None):
        os.utime(self._path(path), times, follow_symlinks=False)

    def write(self, path, data, offset, fh):
        return os.pwrite(fh, data, offset)


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write("usage: damagedfs.py BACKING MOUNTPOINT [GATE]\n")
        return 2
    gate = sys.argv[3] if len(sys.argv) == 4 else None
    FUSE(DamagedMedium(sys.argv[1], gate), sys.argv[2], foreground=True, nothreads=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
