// The dashboard's head: the greeting, the actions bell with its count and
// the avatar.
import { BellIcon } from '../../kit';
import { avatarLetter, greetingHeading } from './rules';

export interface DashboardHeaderProps {
  now: Date;
  name: string;
  actionsCount: number;
  onBell: () => void;
}

export function DashboardHeader({ now, name, actionsCount, onBell }: DashboardHeaderProps) {
  return (
    <div className="flex items-center justify-between">
      <div>
        <h1 className="font-display text-2xl font-medium text-paper">{greetingHeading(now.getHours(), name)}</h1>
        <p className="mt-0.5 text-sm text-paper-dim">Here&apos;s your collection overview</p>
      </div>
      <div className="flex items-center gap-3">
        <button
          type="button"
          aria-label={`${actionsCount} actions needed`}
          onClick={onBell}
          className="relative flex h-9 w-9 items-center justify-center rounded-full border border-line bg-surface text-paper-dim transition-colors hover:text-paper"
        >
          <BellIcon />
          {actionsCount > 0 && (
            <span
              aria-hidden="true"
              data-testid="actions-badge"
              className="tabular absolute -top-0.5 -right-0.5 flex h-4 min-w-4 items-center justify-center rounded-full bg-mint-deep px-1 font-mono text-[9px] font-medium text-white"
            >
              {actionsCount}
            </span>
          )}
        </button>
        <div
          aria-hidden="true"
          data-testid="avatar"
          className="flex h-9 w-9 items-center justify-center rounded-full bg-mint-deep font-display text-sm font-medium text-white"
        >
          {avatarLetter(name)}
        </div>
      </div>
    </div>
  );
}
