// Which screen shows, and the rules the frame applies to it. Screens never
// switch themselves: they report what the user asked for and the frame
// builds the next view here.
import type { Receipt } from '../commands';
import type { ReceiptPrefill } from '../screens/receipt-form/prefill';

export type ViewName = 'dashboard' | 'new' | 'list' | 'detail' | 'directory' | 'analytics' | 'templates' | 'settings';

/** The views reached by name alone, as the navigation does. */
export type PlainViewName = Exclude<ViewName, 'new' | 'detail'>;

export type ViewState =
  | { name: 'new'; prefill?: ReceiptPrefill; edit?: Receipt }
  | { name: 'detail'; receipt: Receipt; justCreated: boolean }
  | { name: PlainViewName };

export const initialView: ViewState = { name: 'dashboard' };

/** The navigation item lit for a view: the list stands for its detail and
 *  the dashboard for the receipt form. */
export function highlightedNav(view: ViewState): ViewName {
  if (view.name === 'detail') return 'list';
  if (view.name === 'new') return 'dashboard';
  return view.name;
}

/** A screen is created anew whenever this key changes: its view, or its
 *  identity within the view (the edited receipt, the shown receipt, or the
 *  reload counter after a restore). A new receipt form keeps its key from
 *  one new view to the next, so Ctrl+N keeps what has been typed. */
export function screenKey(view: ViewState, reloadCounter: number): string {
  switch (view.name) {
    case 'new':
      return `new:${view.edit ? view.edit.id : 'new'}`;
    case 'detail':
      return `detail:${view.receipt.id}`;
    case 'settings':
      return 'settings';
    default:
      return `${view.name}:${reloadCounter}`;
  }
}

/** A person from the directory or the reminders, billed again. */
export function billPerson(person: { name: string; contact: string }): ViewState {
  const prefill: ReceiptPrefill = { client_name: person.name };
  if (person.contact !== '') prefill.client_contact = person.contact;
  return { name: 'new', prefill };
}

export const newReceiptView = (): ViewState => ({ name: 'new' });

export const duplicateView = (receipt: Receipt): ViewState => ({ name: 'new', prefill: receipt });

export const editView = (receipt: Receipt): ViewState => ({ name: 'new', edit: receipt });

export const detailView = (receipt: Receipt, justCreated = false): ViewState => ({ name: 'detail', receipt, justCreated });

/** After the receipt form saved: a new receipt shows with its stamp. */
export const savedView = (receipt: Receipt, wasEdit: boolean): ViewState => detailView(receipt, !wasEdit);

/** Ctrl+N in either case, not with Shift or Alt. */
export function isNewReceiptShortcut(event: Pick<KeyboardEvent, 'ctrlKey' | 'shiftKey' | 'altKey' | 'key'>): boolean {
  return event.ctrlKey && !event.shiftKey && !event.altKey && (event.key === 'n' || event.key === 'N');
}
