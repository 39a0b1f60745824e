// The three directory tables: one line per record in the order answered,
// an empty state per kind, and the line actions shown on hover or focus.
import { memo, type CSSProperties, type ReactNode, type RefObject } from 'react';
import type { Client, Organization, Place } from '../../commands';
import { formatCurrency, formatDateLabel } from '../../format';
import { Button, cx, EmptyState, TableHeader, Tag, useSteps } from '../../kit';

export const clientsGrid = 'minmax(0,1.6fr) 112px minmax(0,1.3fr) 120px 128px';
export const organizationsGrid = 'minmax(0,1.6fr) 90px 90px minmax(0,1fr) 64px';
export const placesGrid = 'minmax(0,1.4fr) minmax(0,1fr) 90px minmax(0,1fr) 64px';

export const receiptCountLabel = (count: number) => `${count} receipt${count === 1 ? '' : 's'}`;

const lineClass = 'ledger-row row-enter group grid items-center gap-3 px-4 py-3 transition-colors hover:bg-surface-2/60';
const lineStyle = (template: string, index: number): CSSProperties => ({
  gridTemplateColumns: template,
  animationDelay: `${Math.min(index, 14) * 16}ms`,
});

function LineAction({ label, onClick, bill = false }: { label: string; onClick: () => void; bill?: boolean }) {
  return (
    <button
      type="button"
      onClick={onClick}
      className={cx(
        'rounded-lg px-2.5 py-1 text-xs transition-colors',
        bill ? 'font-medium text-mint-deep hover:bg-mint-soft' : 'text-paper-dim hover:bg-surface-2 hover:text-paper',
      )}
    >
      {label}
    </button>
  );
}

function LineActions({ children }: { children: ReactNode }) {
  return (
    <div className="flex justify-end gap-1 opacity-0 transition-opacity group-hover:opacity-100 group-focus-within:opacity-100">
      {children}
    </div>
  );
}

const Independent = () => <span className="text-xs text-paper-faint">independent</span>;

const countClass = 'tabular font-mono text-sm text-paper-dim';

function More({ more, end }: { more: boolean; end: RefObject<HTMLDivElement | null> }) {
  return more ? <div ref={end} aria-hidden="true" className="h-px" /> : null;
}

export interface ClientsTableProps {
  clients: Client[];
  loaded: boolean;
  searching: boolean;
  onEdit: (client: Client) => void;
  onBill: (client: Client) => void;
  onAdd: () => void;
}

const ClientLine = memo(function ClientLine({ client, index, onEdit, onBill }: { client: Client; index: number; onEdit: (c: Client) => void; onBill: (c: Client) => void }) {
  const lastBilled = client.last_receipt_date === null ? '' : ` · last billed ${formatDateLabel(client.last_receipt_date)}`;
  return (
    <div className={lineClass} style={lineStyle(clientsGrid, index)} data-client={client.id}>
      <div className="min-w-0">
        <div className="truncate text-sm text-paper">{client.name}</div>
        <div className="truncate text-xs text-paper-faint">{(client.contact === '' ? 'no contact' : client.contact) + lastBilled}</div>
      </div>
      <div className={cx('font-mono text-xs tracking-[0.025em]', client.pan === '' ? 'text-paper-faint' : 'text-paper-dim')}>{client.pan === '' ? '—' : client.pan}</div>
      <div className="flex min-w-0 flex-wrap gap-1.5">
        {client.org_name !== null && <Tag>{client.org_name}</Tag>}
        {client.place_name !== null && <Tag>{client.place_name}</Tag>}
        {client.org_name === null && client.place_name === null && <Independent />}
      </div>
      <div className="text-right">
        <div className="tabular font-mono text-sm text-paper">{client.receipt_count > 0 ? formatCurrency(client.total_billed) : '—'}</div>
        <div className="tabular font-mono text-[10px] text-paper-faint">{receiptCountLabel(client.receipt_count)}</div>
      </div>
      <LineActions>
        <LineAction label="Bill" bill onClick={() => onBill(client)} />
        <LineAction label="Edit" onClick={() => onEdit(client)} />
      </LineActions>
    </div>
  );
});

export const ClientsTable = memo(function ClientsTable({ clients, loaded, searching, onEdit, onBill, onAdd }: ClientsTableProps) {
  const { shown, more, end } = useSteps(clients);
  if (loaded && clients.length === 0) {
    return searching ? (
      <EmptyState title="No one matches" hint="Try a different name, PAN, or place." />
    ) : (
      <EmptyState
        title="No people on record yet"
        hint="People are added here automatically when you bill them — or add one now."
        action={<Button onClick={onAdd}>+ Add person</Button>}
      />
    );
  }
  return (
    <>
      <TableHeader cols={['Name', 'PAN', 'Organisation · Place', <span key="billed" className="block text-right">Billed</span>, '']} template={clientsGrid} />
      {shown.map((c, i) => (
        <ClientLine key={c.id} client={c} index={i} onEdit={onEdit} onBill={onBill} />
      ))}
      <More more={more} end={end} />
    </>
  );
});

export interface OrganizationsTableProps {
  orgs: Organization[];
  loaded: boolean;
  onEdit: (org: Organization) => void;
  onAdd: () => void;
}

export const OrganizationsTable = memo(function OrganizationsTable({ orgs, loaded, onEdit, onAdd }: OrganizationsTableProps) {
  const { shown, more, end } = useSteps(orgs);
  if (loaded && orgs.length === 0) {
    return (
      <EmptyState
        title="No organisations yet"
        hint="Schools, offices, societies — any group whose people you bill."
        action={<Button onClick={onAdd}>+ Add organisation</Button>}
      />
    );
  }
  return (
    <>
      <TableHeader cols={['Name', 'Places', 'People', 'Notes', '']} template={organizationsGrid} />
      {shown.map((o, i) => (
        <div key={o.id} className={lineClass} style={lineStyle(organizationsGrid, i)} data-org={o.id}>
          <div className="min-w-0">
            <div className="truncate text-sm text-paper">{o.name}</div>
            {o.contact !== '' && <div className="truncate text-xs text-paper-faint">{o.contact}</div>}
          </div>
          <div className={countClass}>{o.place_count}</div>
          <div className={countClass}>{o.client_count}</div>
          <div className="truncate text-xs text-paper-faint">{o.notes}</div>
          <LineActions>
            <LineAction label="Edit" onClick={() => onEdit(o)} />
          </LineActions>
        </div>
      ))}
      <More more={more} end={end} />
    </>
  );
});

export interface PlacesTableProps {
  places: Place[];
  loaded: boolean;
  onEdit: (place: Place) => void;
  onAdd: () => void;
}

export const PlacesTable = memo(function PlacesTable({ places, loaded, onEdit, onAdd }: PlacesTableProps) {
  const { shown, more, end } = useSteps(places);
  if (loaded && places.length === 0) {
    return (
      <EmptyState
        title="No places yet"
        hint="Villages, branches, campuses — link them to an organisation, or keep them independent."
        action={<Button onClick={onAdd}>+ Add place</Button>}
      />
    );
  }
  return (
    <>
      <TableHeader cols={['Name', 'Organisation', 'People', 'Notes', '']} template={placesGrid} />
      {shown.map((p, i) => (
        <div key={p.id} className={lineClass} style={lineStyle(placesGrid, i)} data-place={p.id}>
          <div className="truncate text-sm text-paper">{p.name}</div>
          <div className="min-w-0">{p.org_name !== null ? <Tag>{p.org_name}</Tag> : <Independent />}</div>
          <div className={countClass}>{p.client_count}</div>
          <div className="truncate text-xs text-paper-faint">{p.notes}</div>
          <LineActions>
            <LineAction label="Edit" onClick={() => onEdit(p)} />
          </LineActions>
        </div>
      ))}
      <More more={more} end={end} />
    </>
  );
});
