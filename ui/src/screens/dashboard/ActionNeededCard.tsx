// "Action needed": the backup row, the unpaid receipts, the tax deadlines and
// the people due for follow-up, counted in the card's pill.
import type { ReactNode, Ref } from 'react';
import type { Reminders } from '../../commands';
import { formatCurrency, formatDateLabel } from '../../format';
import { Card, cx, SectionTitle } from '../../kit';
import { backupTitle, deadlinePill, type UnpaidSummary } from './rules';

const textButton = 'shrink-0 rounded-lg px-3 py-1.5 text-xs font-medium text-mint-deep transition-colors hover:bg-mint-soft';

function ActionRow({ title, sub, control }: { title: ReactNode; sub: ReactNode; control: ReactNode }) {
  return (
    <div className="ledger-row flex items-center justify-between gap-3 px-5 py-3" data-action-row="">
      <div className="min-w-0">
        <div className="flex min-w-0 items-baseline text-sm text-paper" data-title="">
          {title}
        </div>
        <div className="text-xs text-paper-faint" data-sub="">
          {sub}
        </div>
      </div>
      {control}
    </div>
  );
}

export interface ActionNeededCardProps {
  ref: Ref<HTMLDivElement>;
  count: number;
  reminders: Reminders | null;
  unpaid: UnpaidSummary;
  onOpenSettings: () => void;
  onViewAll: () => void;
  onBillPerson: (person: { name: string; contact: string }) => void;
}

export function ActionNeededCard({ ref, count, reminders, unpaid, onOpenSettings, onViewAll, onBillPerson }: ActionNeededCardProps) {
  const backup = backupTitle(reminders);
  return (
    <div ref={ref} className="mt-5" data-testid="action-needed">
      <Card className="overflow-hidden">
        <div className="flex items-center justify-between px-5 pt-4 pb-1">
          <SectionTitle>Action needed</SectionTitle>
          <span className="tabular flex h-5 min-w-5 items-center justify-center rounded-full bg-mint-soft px-1.5 font-mono text-[10px] font-medium text-mint-deep">
            {count}
          </span>
        </div>
        {backup !== null && (
          <ActionRow
            title={backup}
            sub="One file copy protects every receipt on record."
            control={
              <button
                type="button"
                onClick={onOpenSettings}
                className="shrink-0 rounded-lg bg-mint-deep px-3 py-1.5 text-xs font-medium text-white transition-colors hover:bg-mint"
              >
                Backup now
              </button>
            }
          />
        )}
        {unpaid.count > 0 && (
          <ActionRow
            title={
              <>
                {`${unpaid.count} unpaid receipt${unpaid.count === 1 ? '' : 's'}`}
                <span className="ml-2 font-medium text-amber">{`${formatCurrency(unpaid.sum)} outstanding`}</span>
              </>
            }
            sub="Dues to collect — mark each paid once the money arrives."
            control={
              <button type="button" onClick={onViewAll} className={textButton}>
                Review
              </button>
            }
          />
        )}
        {reminders?.deadlines.map((d) => {
          const pill = deadlinePill(d.days_left);
          return (
            <ActionRow
              key={`${d.date} ${d.label}`}
              title={d.label}
              sub={formatDateLabel(d.date)}
              control={
                <span
                  data-pill={pill.urgent ? 'urgent' : 'soon'}
                  className={cx(
                    'tabular shrink-0 rounded-full px-2.5 py-1 font-mono text-xs font-medium',
                    pill.urgent ? 'bg-void/10 text-void' : 'bg-amber-soft text-amber',
                  )}
                >
                  {pill.text}
                </span>
              }
            />
          );
        })}
        {reminders?.due_clients.map((person) => (
          <ActionRow
            key={person.id}
            title={
              <>
                <span className="min-w-0 truncate">{person.name}</span>
                <span className="ml-2 shrink-0 text-xs font-normal text-paper-faint">due for follow-up</span>
              </>
            }
            sub={`last billed ${formatDateLabel(person.last_date)} · ${person.days_since} days ago`}
            control={
              <button type="button" onClick={() => onBillPerson({ name: person.name, contact: person.contact })} className={textButton}>
                Bill
              </button>
            }
          />
        ))}
      </Card>
    </div>
  );
}
