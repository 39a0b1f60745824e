// The year's and all-time figures under the month panel.
import type { ReactNode } from 'react';
import type { Stats } from '../../commands';
import { formatCurrency, roundHalfUp } from '../../format';
import { BarChartIcon, CalendarIcon, Card, ReceiptIcon, TargetIcon, type IconProps } from '../../kit';
import { FitText } from './FitText';
import { dash, receiptsCaption } from './rules';

function StatCard({ id, icon: Icon, label, value, caption }: { id: string; icon: (p: IconProps) => ReactNode; label: string; value: string; caption: string }) {
  return (
    <div className="min-w-0" data-stat={id}>
    <Card className="h-full p-5">
      <div className="flex items-center gap-2">
        <span className="flex h-6 w-6 shrink-0 items-center justify-center rounded-md bg-mint-soft text-mint-deep">
          <Icon size={12} />
        </span>
        <div data-stat-label="" className="min-w-0 text-[10px] font-medium uppercase tracking-[0.14em] text-paper-faint">
          {label}
        </div>
      </div>
      <FitText text={value} size={26} least={14} part="value" className="tabular mt-3 font-display font-medium leading-none text-paper" />
      <div data-stat-caption="" className="mt-1.5 text-xs text-paper-faint">
        {caption}
      </div>
    </Card>
    </div>
  );
}

/** The cards reflow rather than shrink their figures: one a row in a narrow
 *  column (large text in a small window), two, then four once the column
 *  holds four at full size. After a failed load (`failed`) no caption
 *  counts receipts: a zero there would read as an empty ledger. */
export function StatCards({ stats, failed = false }: { stats: Stats | null; failed?: boolean }) {
  return (
    <div className="mt-5 grid grid-cols-1 gap-5 @min-[20rem]:grid-cols-2 @min-[52rem]:grid-cols-4">
      <StatCard id="fy" icon={CalendarIcon} label={stats?.fy_label ?? 'This FY'} value={stats ? formatCurrency(stats.fy_amount) : dash} caption="since 1 April" />
      <StatCard id="all-time" icon={BarChartIcon} label="All-time" value={stats ? formatCurrency(stats.total_amount) : dash} caption="total collected" />
      <StatCard id="average" icon={TargetIcon} label="Average" value={stats ? formatCurrency(roundHalfUp(stats.avg_amount)) : dash} caption="per receipt" />
      <StatCard id="receipts" icon={ReceiptIcon} label="Receipts" value={stats ? String(stats.total_count - stats.void_count) : dash} caption={stats === null && failed ? dash : receiptsCaption(stats)} />
    </div>
  );
}
