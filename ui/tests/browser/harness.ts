// Browser harness: the built page (ui/dist) served on loopback, driven in
// Debian's Chromium, with its bridge object supplied here and backed by the
// real core (`quorvi-invoke --stdio`) on a fresh data folder per test.
// Platform services answer from the test: dialogs pop scripted answers.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { createServer, type Server } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium, type Browser, type BrowserContext, type Locator, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { pixelDistance } from '../support/png';

const uiDir = resolve(import.meta.dirname, '..', '..');
const repoDir = resolve(uiDir, '..');
export const distDir = join(uiDir, 'dist');

/** The program's one version, as the build checks it against the page's package. */
export const programVersion = (JSON.parse(readFileSync(join(uiDir, 'package.json'), 'utf8')) as { version: string }).version;
export const invokeBinary = process.env.QUORVI_INVOKE ?? join(repoDir, 'build', 'bin', 'quorvi-invoke');
export const screenshotDir = join(repoDir, 'build', 'ui-screenshots');
export const galleryDir = join(repoDir, 'build', 'ui-gallery');

const contentTypes: Record<string, string> = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.mjs': 'text/javascript',
  '.css': 'text/css',
  '.svg': 'image/svg+xml',
  '.woff2': 'font/woff2',
  '.woff': 'font/woff',
  '.ttf': 'font/ttf',
};

/** Every path the page server was asked for, in order (a test may clear it). */
export const servedPaths: string[] = [];

/** Serves ui/dist as the shell does: a path with no file of its own gets
 *  the page, so the page's own addresses survive a reload. */
export function serveDist(root: string = distDir): Promise<{ server: Server; origin: string }> {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? '/', 'http://x').pathname).replace(/\/$/, '');
    servedPaths.push(path);
    // A page of the same origin without the application, for clearing storage.
    if (path === '/__blank') {
      response.writeHead(200, { 'Content-Type': 'text/html' }).end('<!doctype html><title>blank</title>');
      return;
    }
    const candidates = [path, `${path}.html`, `${path}/index.html`, '/index.html'];
    for (const candidate of candidates) {
      const file = normalize(join(root, candidate));
      if (!file.startsWith(root)) continue;
      try {
        if (!statSync(file).isFile()) continue;
      } catch {
        continue;
      }
      response.writeHead(200, { 'Content-Type': contentTypes[extname(file)] ?? 'application/octet-stream' });
      response.end(readFileSync(file));
      return;
    }
    response.writeHead(404).end();
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      done({ server, origin: `http://127.0.0.1:${port}` });
    });
  });
}

/** One `quorvi-invoke --stdio` process; answers come back in request order. */
export class Core {
  readonly dataHome = mkdtempSync(join(tmpdir(), 'quorvi-browser-'));
  private readonly child: ChildProcessWithoutNullStreams;
  private readonly waiting: Array<(line: string) => void> = [];

  /** `env` adds to the test's own environment, e.g. a pinned clock. */
  constructor(env: Record<string, string> = {}) {
    this.child = spawn(invokeBinary, ['--stdio'], { env: { ...process.env, ...env, XDG_DATA_HOME: this.dataHome } });
    createInterface({ input: this.child.stdout }).on('line', (line) => this.waiting.shift()?.(line));
  }

  call(name: string, args: unknown): Promise<{ ok: unknown } | { error: string }> {
    return new Promise((done) => {
      this.waiting.push((line) => done(JSON.parse(line) as { ok: unknown } | { error: string }));
      this.child.stdin.write(`${JSON.stringify({ cmd: name, args })}\n`);
    });
  }

  close(): void {
    this.child.stdin.end();
    this.child.kill();
    rmSync(this.dataHome, { recursive: true, force: true });
  }
}

export interface PlatformCall {
  name: string;
  args: Record<string, unknown>;
}

export type PlatformHandler = (args: Record<string, unknown>) => unknown;

/** What the shell's platform services would answer; tests push answers, or
 *  install a handler whose answer (a promise too) or thrown text is the
 *  service's. */
export class Platform {
  readonly calls: PlatformCall[] = [];
  readonly answers = new Map<string, unknown[]>();
  readonly handlers = new Map<string, PlatformHandler>();

  answer(name: string, ...values: unknown[]): void {
    this.answers.set(name, [...(this.answers.get(name) ?? []), ...values]);
  }

  on(name: string, handler: PlatformHandler): void {
    this.handlers.set(name, handler);
  }

  async handle(name: string, args: Record<string, unknown>): Promise<{ ok: unknown } | { error: string }> {
    this.calls.push({ name, args });
    const handler = this.handlers.get(name);
    if (handler) {
      try {
        return { ok: await handler(args) };
      } catch (reason) {
        return { error: reason instanceof Error ? reason.message : String(reason) };
      }
    }
    if (name === 'plugin:app|version') return { ok: programVersion };
    // As the shell's resource table does for a handle it gave out.
    if (name === 'plugin:resources|close') return { ok: null };
    const queued = this.answers.get(name);
    if (queued && queued.length > 0) return { ok: queued.shift() };
    // An unanswered dialog counts as cancelled, like a closed native one.
    if (name.startsWith('plugin:dialog|')) return { ok: null };
    return { error: `Command ${name} not allowed by ACL` };
  }
}

const bridgeScript = `
(() => {
  const channels = new Map();
  let nextChannel = 1;
  window.__QUORVI_BRIDGE__ = {
    invoke(name, args) {
      return window.__quorviCall(name, JSON.stringify(args ?? {})).then((answer) => {
        if ('error' in answer) throw new Error(answer.error);
        return answer.ok;
      });
    },
    channel(callback) { const id = nextChannel++; channels.set(id, callback); return id; },
    deliver(id, message) { const cb = channels.get(id); if (cb) cb(message); },
  };
})();
`;

// Notes every PDF address the page makes and forgets it once released, so
// that a test can read the document a preview shows and see the address
// replaced given back.
const pdfAddressScript = `
(() => {
  const live = new Map();
  window.__pdfAddresses = live;
  const make = URL.createObjectURL.bind(URL);
  const release = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (object) => {
    const address = make(object);
    if (object instanceof Blob && object.type === 'application/pdf') live.set(address, object);
    return address;
  };
  URL.revokeObjectURL = (address) => {
    live.delete(address);
    release(address);
  };
})();
`;

/** Playwright starts Chromium on a fresh temporary profile of its own (it
 *  refuses a --user-data-dir flag), so each run begins with empty storage. */
export async function launchBrowser(): Promise<Browser> {
  return chromium.launch({
    executablePath: process.env.QUORVI_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}

// Notes the root element's font size and classes at the moment the page
// first puts something into #root, to show what the first paint had.
const firstDrawScript = `
new MutationObserver((records, observer) => {
  const root = document.getElementById('root');
  if (root && root.childElementCount > 0) {
    const html = document.documentElement;
    window.__firstDraw = { fontSize: html.style.fontSize, classes: [...html.classList].sort() };
    observer.disconnect();
  }
}).observe(document, { childList: true, subtree: true });
`;

/** The page's time zone, and the screen's pixels to a CSS pixel. */
export interface SessionOptions {
  timezoneId?: string;
  deviceScaleFactor?: number;
}

/** One browser page for a whole test file; `reset` gives each test a fresh
 *  core on a fresh data folder, fresh platform answers and empty storage. */
export class Session {
  core = new Core();
  platform = new Platform();
  /** Program commands sent by the page, in order. */
  commands: PlatformCall[] = [];
  /** Program commands answered with this error text instead of the core's answer. */
  readonly failing = new Map<string, string>();
  readonly errors: string[] = [];
  /** What the page wrote to the console as errors. */
  readonly consoleErrors: string[] = [];

  private constructor(
    readonly context: BrowserContext,
    readonly page: Page,
    readonly origin: string,
  ) {}

  static async open(browser: Browser, origin: string, options: SessionOptions = {}): Promise<Session> {
    const context = await browser.newContext({ viewport: { width: 1240, height: 800 }, ...options });
    const page = await context.newPage();
    const session = new Session(context, page, origin);
    await context.exposeBinding('__quorviCall', async (_source, name: string, argsText: string) => {
      const args = JSON.parse(argsText) as Record<string, unknown>;
      if (name.startsWith('plugin:')) return session.platform.handle(name, args);
      session.commands.push({ name, args });
      const failure = session.failing.get(name);
      if (failure !== undefined) return { error: failure };
      return session.core.call(name, args);
    });
    await context.addInitScript(bridgeScript);
    await context.addInitScript(firstDrawScript);
    await context.addInitScript(pdfAddressScript);
    page.on('pageerror', (error) => session.errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') session.consoleErrors.push(message.text());
    });
    return session;
  }

  /** Starts a test: new core and data folder (its environment extended by
   *  `coreEnv`), empty local storage, then the page at `path`. */
  async reset(path = '/', storage: Record<string, string> = {}, coreEnv: Record<string, string> = {}): Promise<Page> {
    this.core.close();
    this.core = new Core(coreEnv);
    this.platform = new Platform();
    this.commands = [];
    this.failing.clear();
    this.errors.length = 0;
    this.consoleErrors.length = 0;
    await this.page.goto(`${this.origin}/__blank`, { waitUntil: 'commit' });
    await this.page.evaluate((items) => {
      localStorage.clear();
      for (const [key, value] of Object.entries(items)) localStorage.setItem(key, value);
    }, storage);
    await this.page.goto(this.origin + path);
    return this.page;
  }

  async close(): Promise<void> {
    await this.context.close();
    this.core.close();
  }
}

/** The page server, the browser and one core-backed session for a whole test
 *  file: opened before its first test (handed to `opened`), closed after its
 *  last; every test must end without an uncaught error in the page. */
export function sharePageSession(opened: (session: Session) => void, options: SessionOptions = {}): void {
  let server: Server | undefined;
  let browser: Browser | undefined;
  let session: Session | undefined;
  beforeAll(async () => {
    const served = await serveDist();
    server = served.server;
    browser = await launchBrowser();
    session = await Session.open(browser, served.origin, options);
    opened(session);
  });
  afterAll(async () => {
    await session?.close();
    await browser?.close();
    server?.close();
  });
  afterEach(() => {
    expect(session?.errors).toEqual([]);
  });
}

/** Types into the field `selector` finds from inside the page, one character
 *  every `gap` ms: the page's own timers keep the order of keystrokes and of
 *  its waits, however busy the machine is. */
export const typeInPage = (page: Page, selector: string, text: string, gap: number) =>
  page.evaluate(
    async ({ selector, text, gap }) => {
      const field = document.querySelector<HTMLInputElement>(selector);
      if (!field) throw new Error(`no field ${selector}`);
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
      for (let i = 1; i <= text.length; i += 1) {
        setValue?.call(field, text.slice(0, i));
        field.dispatchEvent(new Event('input', { bubbles: true }));
        await new Promise((done) => setTimeout(done, gap));
      }
    },
    { selector, text, gap },
  );

/** A screenshot of the whole page once its fonts are in and the pointer is
 *  out of the way, kept under build/ui-screenshots. */
export async function shootScreen(page: Page, name: string): Promise<Buffer> {
  mkdirSync(screenshotDir, { recursive: true });
  await page.evaluate(() => document.fonts.ready);
  await page.mouse.move(1230, 790);
  await page.waitForTimeout(500);
  return page.screenshot({ path: join(screenshotDir, `${name}.png`) });
}

/** The page's background in each theme, under a grain that moves each
 *  channel by a few steps. */
const inks = { light: '#f7f8f6', dark: '#0b100e' } as const;

/** Checks what a screenshot taken now shows: the theme's background in the
 *  main area's empty left margin, no sideways scrolling of the main area, and
 *  `shows`, when given, drawn whole inside the window. */
export async function expectShot(page: Page, png: Buffer, theme: keyof typeof inks, shows?: Locator): Promise<void> {
  const main = await page.locator('main').evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { x: Math.round(r.left + 8), y: Math.round(r.top + r.height / 2), wide: el.scrollWidth > el.clientWidth };
  });
  expect(pixelDistance(png, main.x, main.y, inks[theme]), `${theme} background`).toBeLessThanOrEqual(16);
  expect(main.wide, 'the main area scrolls sideways').toBe(false);
  if (shows) {
    const box = await shows.boundingBox();
    const view = page.viewportSize();
    expect(box, 'shown').not.toBeNull();
    if (box && view) {
      expect(box.x >= 0 && box.y >= 0 && box.x + box.width <= view.width && box.y + box.height <= view.height, `${JSON.stringify(box)} inside the window`).toBe(true);
    }
  }
}
