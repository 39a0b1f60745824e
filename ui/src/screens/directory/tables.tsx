// The three directory tables: one line per record in the order answered,
// an empty state per kind, and the line actions shown on hover or focus.
import { Fragment, memo, useCallback, type CSSProperties, type ReactNode } from 'react';
import type { Client, Organization, Place } from '../../commands';
import { formatCurrency, formatDateLabel } from '../../format';
import { Button, cx, EmptyState, LoadFailure, TableHeader, Tag, useLines, type Lines } from '../../kit';

export const clientsGrid = 'minmax(0,1.6fr) 112px minmax(0,1.3fr) 120px 128px';
export const organizationsGrid = 'minmax(0,1.6fr) 90px 90px minmax(0,1fr) 64px';
export const placesGrid = 'minmax(0,1.4fr) minmax(0,1fr) 90px minmax(0,1fr) 64px';

export const receiptCountLabel = (count: number) => `${count} receipt${count === 1 ? '' : 's'}`;

/** A line's usual height as drawn, the first guess of a long table. */
const lineHeight = 61;

/** What a drawn line of a long table carries: its place, its measure and
 *  its entry animation (only the table's first lines rise in). */
function lineProps(lines: Lines, template: string, index: number) {
  const entry = lines.entry(index);
  return {
    className: cx('ledger-row group grid items-center gap-3 px-4 py-3 transition-colors hover:bg-surface-2/60', entry.className),
    style: { gridTemplateColumns: template, ...lines.place(index), ...entry.style } as CSSProperties,
    'data-index': index,
    ref: lines.measure,
  };
}

type LineProps = ReturnType<typeof lineProps>;

/** The drawn lines of a long table in a box as tall as all of them. */
function DrawnLines({ lines: { attach, box, indexes }, children }: { lines: Lines; children: (index: number) => ReactNode }) {
  return (
    <div ref={attach} style={box}>
      {indexes.map(children)}
    </div>
  );
}

/** A table of records with ids: the kind's empty state once loaded with
 *  none, otherwise its header and its drawn lines, each drawn by `line`
 *  with the props it must carry. After a failed load the header, the
 *  failure's text and the lines it left as they were. */
function RecordTable<T extends { id: string }>({
  records,
  loaded,
  failure,
  empty,
  cols,
  template,
  line,
}: {
  records: readonly T[];
  loaded: boolean;
  failure: string | null;
  empty: ReactNode;
  cols: ReactNode[];
  template: string;
  line: (record: T, props: LineProps) => ReactNode;
}) {
  const rowKey = useCallback((index: number) => records[index]?.id ?? index, [records]);
  const lines = useLines(records.length, lineHeight, rowKey);
  if (failure === null && loaded && records.length === 0) return <>{empty}</>;
  return (
    <>
      <TableHeader cols={cols} template={template} />
      {failure !== null && <LoadFailure text={failure} className="px-4 py-3" />}
      <DrawnLines lines={lines}>
        {(i) => <Fragment key={records[i].id}>{line(records[i], lineProps(lines, template, i))}</Fragment>}
      </DrawnLines>
    </>
  );
}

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

/** The last cells of an organisation's or a place's line. */
function NotesAndEdit({ notes, onEdit }: { notes: string; onEdit: () => void }) {
  return (
    <>
      <div className="truncate text-xs text-paper-faint">{notes}</div>
      <LineActions>
        <LineAction label="Edit" onClick={onEdit} />
      </LineActions>
    </>
  );
}

/** A kind with no records yet, offering its first. */
function NothingYet({ title, hint, add, onAdd }: { title: string; hint: string; add: string; onAdd: () => void }) {
  return <EmptyState title={title} hint={hint} action={<Button onClick={onAdd}>{add}</Button>} />;
}

const Independent = () => <span className="text-xs text-paper-faint">independent</span>;

const countClass = 'tabular font-mono text-sm text-paper-dim';

export interface ClientsTableProps {
  clients: Client[];
  loaded: boolean;
  /** The last load's text when it failed. */
  failure: string | null;
  searching: boolean;
  onEdit: (client: Client) => void;
  onBill: (client: Client) => void;
  onAdd: () => void;
}

function ClientLine({ client, line, onEdit, onBill }: { client: Client; line: LineProps; onEdit: (c: Client) => void; onBill: (c: Client) => void }) {
  const lastBilled = client.last_receipt_date === null ? '' : ` · last billed ${formatDateLabel(client.last_receipt_date)}`;
  return (
    <div {...line} data-client={client.id}>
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
}

export const ClientsTable = memo(function ClientsTable({ clients, loaded, failure, searching, onEdit, onBill, onAdd }: ClientsTableProps) {
  return (
    <RecordTable
      records={clients}
      loaded={loaded}
      failure={failure}
      empty={
        searching ? (
          <EmptyState title="No one matches" hint="Try a different name, PAN, or place." />
        ) : (
          <NothingYet title="No people on record yet" hint="People are added here automatically when you bill them — or add one now." add="+ Add person" onAdd={onAdd} />
        )
      }
      cols={['Name', 'PAN', 'Organisation · Place', <span key="billed" className="block text-right">Billed</span>, '']}
      template={clientsGrid}
      line={(client, line) => <ClientLine client={client} line={line} onEdit={onEdit} onBill={onBill} />}
    />
  );
});

export interface OrganizationsTableProps {
  orgs: Organization[];
  loaded: boolean;
  /** The last load's text when it failed. */
  failure: string | null;
  onEdit: (org: Organization) => void;
  onAdd: () => void;
}

export const OrganizationsTable = memo(function OrganizationsTable({ orgs, loaded, failure, onEdit, onAdd }: OrganizationsTableProps) {
  return (
    <RecordTable
      records={orgs}
      loaded={loaded}
      failure={failure}
      empty={
        <NothingYet title="No organisations yet" hint="Schools, offices, societies — any group whose people you bill." add="+ Add organisation" onAdd={onAdd} />
      }
      cols={['Name', 'Places', 'People', 'Notes', '']}
      template={organizationsGrid}
      line={(o, line) => (
        <div {...line} data-org={o.id}>
          <div className="min-w-0">
            <div className="truncate text-sm text-paper">{o.name}</div>
            {o.contact !== '' && <div className="truncate text-xs text-paper-faint">{o.contact}</div>}
          </div>
          <div className={countClass}>{o.place_count}</div>
          <div className={countClass}>{o.client_count}</div>
          <NotesAndEdit notes={o.notes} onEdit={() => onEdit(o)} />
        </div>
      )}
    />
  );
});

export interface PlacesTableProps {
  places: Place[];
  loaded: boolean;
  /** The last load's text when it failed. */
  failure: string | null;
  onEdit: (place: Place) => void;
  onAdd: () => void;
}

export const PlacesTable = memo(function PlacesTable({ places, loaded, failure, onEdit, onAdd }: PlacesTableProps) {
  return (
    <RecordTable
      records={places}
      loaded={loaded}
      failure={failure}
      empty={
        <NothingYet title="No places yet" hint="Villages, branches, campuses — link them to an organisation, or keep them independent." add="+ Add place" onAdd={onAdd} />
      }
      cols={['Name', 'Organisation', 'People', 'Notes', '']}
      template={placesGrid}
      line={(p, line) => (
        <div {...line} data-place={p.id}>
          <div className="truncate text-sm text-paper">{p.name}</div>
          <div className="min-w-0">{p.org_name !== null ? <Tag>{p.org_name}</Tag> : <Independent />}</div>
          <div className={countClass}>{p.client_count}</div>
          <NotesAndEdit notes={p.notes} onEdit={() => onEdit(p)} />
        </div>
      )}
    />
  );
});
