// A stand-in for the shell's bridge in unit tests: records every call and
// answers from a handler table keyed by command name, like the real one
// rejecting with an Error that carries the text. The handlers take the
// arguments and give the answers of the command table.
import type { QuorviBridge } from '../commands/bridge';
import type { CommandAnswer, CommandArgs, CommandName } from '../commands/table';

export interface Call {
  name: string;
  args: Record<string, unknown>;
}

/** A command's stand-in: its answer (or a promise of it), or a throw for a failure. */
export type Handlers = {
  [Name in CommandName]?: (args: CommandArgs<Name>) => CommandAnswer<Name> | Promise<CommandAnswer<Name>>;
};

export interface FakeBridge extends QuorviBridge {
  calls: Call[];
  handlers: Handlers;
}

export function installFakeBridge(handlers: Handlers = {}): FakeBridge {
  const fake: FakeBridge = {
    calls: [],
    handlers: { ...handlers },
    async invoke(name, args) {
      // Keep what was sent, as the wire would: a deep copy of the JSON.
      fake.calls.push({ name, args: JSON.parse(JSON.stringify(args)) as Record<string, unknown> });
      const handler = fake.handlers[name as CommandName] as ((args: Record<string, unknown>) => unknown) | undefined;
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
    get_setting: ({ key }) => settings.get(key) ?? null,
    set_setting: ({ key, value }) => {
      settings.set(key, value);
      return null;
    },
  });
  return { bridge, settings };
}
