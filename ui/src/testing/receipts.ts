// One receipt as the core answers it, for the tests: each case names only
// the fields it turns on, so the record's shape is written here alone.
import type { Receipt } from '../commands';

export function receiptFixture(fields: Partial<Receipt> = {}): Receipt {
  return {
    id: 'r1',
    receipt_number: 'RCP-0001',
    client_name: 'Rede Zir',
    client_contact: null,
    service_description: 'ITR filing',
    amount: 1500,
    amount_in_words: 'One Thousand Five Hundred Rupees Only',
    payment_mode: 'UPI',
    date: '2026-12-01',
    status: 'active',
    created_at: '2026-12-01T10:00:00+05:30',
    client_id: null,
    paid: true,
    ...fields,
  };
}
