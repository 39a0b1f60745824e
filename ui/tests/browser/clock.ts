// A pinned "now" for the page and the core alike: the page's clock through
// Playwright, the core's through libfaketime, both in India's time zone.
import type { Session } from './harness';

export const timezoneId = 'Asia/Kolkata';
const faketime = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1';

/** The core's environment for a clock starting at `local` (YYYY-MM-DDTHH:MM:SS, India). */
export function coreClock(local: string): Record<string, string> {
  return { TZ: timezoneId, LD_PRELOAD: faketime, FAKETIME: `@${local.replace('T', ' ')}` };
}

/** A fresh core whose clock starts at `local`, and the page's clock fixed
 *  there; the page stays blank so the test can seed the core first. */
export async function pinnedAt(session: Session, local: string, storage: Record<string, string> = {}): Promise<void> {
  await session.page.clock.setFixedTime(new Date(`${local}+05:30`));
  await session.reset('/__blank', storage, coreClock(local));
}

/** The program itself, after seeding. */
export async function showProgram(session: Session): Promise<void> {
  await session.page.goto(`${session.origin}/`);
  await session.page.locator('nav[aria-label="Main"]').waitFor();
}
