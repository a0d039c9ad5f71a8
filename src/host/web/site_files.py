#!/usr/bin/env python3
"""The site's last step: the service worker with its cache named by a digest of the site's
files and the list of them, and a gzip copy (NAME.gz) of each file that compresses, for a
server that sends precompressed files.

site_files.py SITE_DIR SW_TEMPLATE NAME...
"""
import gzip
import hashlib
import json
import os
import sys


def main():
    site, template, names = sys.argv[1], sys.argv[2], sys.argv[3:]
    digest = hashlib.sha256()
    for name in sorted(names):
        with open(os.path.join(site, name), 'rb') as f:
            data = f.read()
        digest.update(name.encode() + b'\0' + str(len(data)).encode() + b'\0' + data)
        write_gzip(site, name, data)
    with open(template, encoding='utf-8') as f:
        worker = f.read()
    worker = worker.replace('@SITE_DIGEST@', digest.hexdigest()[:16])
    worker = worker.replace('@SITE_FILES@', ', '.join(json.dumps(n) for n in sorted(names)))
    write(os.path.join(site, 'sw.js'), worker.encode('utf-8'))
    write_gzip(site, 'sw.js', worker.encode('utf-8'))


def write_gzip(site, name, data):
    path = os.path.join(site, name + '.gz')
    # The time in the header is 0: the same files make the same copies.
    packed = gzip.compress(data, compresslevel=9, mtime=0)
    if not name.endswith('.png') and len(packed) < len(data) * 0.9:
        write(path, packed)
    elif os.path.exists(path):
        os.remove(path)


def write(path, data):
    temporary = path + '.new'
    with open(temporary, 'wb') as f:
        f.write(data)
    os.replace(temporary, path)


if __name__ == '__main__':
    main()
