// A stand-in for the shell's bridge in unit tests: records every call and
// answers from a handler table keyed by command name, like the real one
// rejecting with an Error that carries the text.
import type { QuorviBridge } from '../commands/bridge';

export interface Call {
  name: string;
  args: Record<string, unknown>;
}

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge extends QuorviBridge {
  calls: Call[];
  handlers: Map<string, Handler>;
}

export function installFakeBridge(handlers: Record<string, Handler> = {}): FakeBridge {
  const fake: FakeBridge = {
    calls: [],
    handlers: new Map(Object.entries(handlers)),
    async invoke(name, args) {
      // Keep what was sent, as the wire would: a deep copy of the JSON.
      fake.calls.push({ name, args: JSON.parse(JSON.stringify(args)) as Record<string, unknown> });
      const handler = fake.handlers.get(name);
      if (!handler) throw new Error(`Command ${name} not found`);
      return handler(args);
    },
    channel: () => 1,
    deliver: () => undefined,
  };
  globalThis.__QUORVI_BRIDGE__ = fake;
  return fake;
}

/** A settings table behind get_setting / set_setting. */
export function installSettingsBridge(initial: Record<string, string> = {}) {
  const settings = new Map(Object.entries(initial));
  const bridge = installFakeBridge({
    get_setting: (args) => settings.get(args.key as string) ?? null,
    set_setting: (args) => {
      settings.set(args.key as string, args.value as string);
      return null;
    },
  });
  return { bridge, settings };
}
