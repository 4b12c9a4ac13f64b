// Debian's chromium, driven headless by playwright-core. No browser is ever
// downloaded: the executable is the one on PATH, or HOVERLUX_CHROMIUM.
import { accessSync, constants, mkdtempSync, rmSync } from 'node:fs';
import { delimiter, join } from 'node:path';
import { inflateSync } from 'node:zlib';

let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch (error) {
  throw new Error('playwright-core is missing: run tools/install-deps.sh test (npm ci in tests/browser)', { cause: error });
}

export function findChromium() {
  const setting = process.env.HOVERLUX_CHROMIUM;
  if (setting) return setting;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = join(folder || '.', name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not in this folder
      }
    }
  }
  throw new Error('chromium is not on PATH: run tools/install-deps.sh test, or set HOVERLUX_CHROMIUM');
}

// A new private folder with a short path under /tmp, whatever the clone's
// path or TMPDIR: Chromium keeps Unix sockets there, whose paths must fit in
// 108 bytes.
export function shortPrivateFolder(prefix = 'hoverlux-browser-') {
  return mkdtempSync(join('/tmp', prefix));
}

// The browser's profile and sockets go into folder, or into a short private
// folder of its own that is removed when node ends, once the browser and
// Playwright have stopped writing there.
export async function launchChromium({ folder } = {}) {
  const args = [
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    // The machine's network is closed; without these Chromium keeps calling out.
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
  ];
  // Playwright passes --no-sandbox itself; as root Chromium needs it in any case.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const home = folder ?? shortPrivateFolder();
  const remove = () => rmSync(home, { recursive: true, force: true });
  if (!folder) process.once('exit', remove);
  // Playwright makes the fresh, empty profile under os.tmpdir(), Chromium its
  // sockets under its own TMPDIR.
  const previous = process.env.TMPDIR;
  process.env.TMPDIR = home;
  try {
    const browser = await chromium.launch({
      executablePath: findChromium(),
      headless: true,
      args,
      env: { ...process.env, TMPDIR: home },
    });
    return browser;
  } catch (error) {
    if (!folder) remove();
    throw error;
  } finally {
    if (previous === undefined) delete process.env.TMPDIR;
    else process.env.TMPDIR = previous;
  }
}

// Decodes the 8-bit RGB or RGBA PNGs that Chromium's screenshots are.
export function decodePng(png) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!png.subarray(0, 8).equals(signature)) throw new Error('not a PNG');
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < png.length; ) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colourType, , , interlace] = body.subarray(8, 13);
      channels = { 2: 3, 6: 4 }[colourType];
      if (depth !== 8 || !channels || interlace !== 0) throw new Error('unsupported PNG layout');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const left = x >= channels ? pixels[y * stride + x - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = y > 0 && x >= channels ? pixels[(y - 1) * stride + x - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * stride + x] = (line[x] + predicted) & 0xff;
    }
  }
  const colours = [];
  for (let i = 0; i < pixels.length; i += channels) colours.push([pixels[i], pixels[i + 1], pixels[i + 2]]);
  return { width, height, colours };
}

// The colours the screen shows in a small square at the middle of the box.
export async function coloursAtMiddle(page, box, side = 6) {
  const clip = {
    x: Math.round(box.x + box.width / 2 - side / 2),
    y: Math.round(box.y + box.height / 2 - side / 2),
    width: side,
    height: side,
  };
  return decodePng(await page.screenshot({ clip })).colours;
}
