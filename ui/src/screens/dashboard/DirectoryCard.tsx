// The directory's counts: people, organisations and places.
import type { Stats } from '../../commands';
import { Card, cx, SectionTitle } from '../../kit';
import { LinkButton } from './LinkButton';
import { dash } from './rules';

export function DirectoryCard({ stats, onOpenDirectory }: { stats: Stats | null; onOpenDirectory: () => void }) {
  return (
    <Card className="flex flex-col p-5">
      <SectionTitle>Directory</SectionTitle>
      <dl className="mt-3 flex flex-col gap-2.5" data-testid="directory-counts">
        {(
          [
            ['People', stats?.client_count],
            ['Organisations', stats?.org_count],
            ['Places', stats?.place_count],
          ] as const
        ).map(([label, value], i) => (
          <div key={label} className={cx('flex items-baseline justify-between', i < 2 && 'border-b border-line pb-2.5')}>
            <dt className="text-sm text-paper-dim">{label}</dt>
            <dd className="tabular font-display text-lg font-medium text-paper">{value ?? dash}</dd>
          </div>
        ))}
      </dl>
      <div className="mt-2">
        <LinkButton onClick={onOpenDirectory}>View directory </LinkButton>
      </div>
    </Card>
  );
}
