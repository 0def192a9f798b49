import { useEffect } from "react";
import { HashRouter, Navigate, Route, Routes, useNavigate } from "react-router";
import LoginPage from "../auth/LoginPage";
import { MerchantLayout } from "../layout/MerchantLayout";
import { useInAppLinks, useScrollReset } from "../layout/navigation";
import { PublicLayout } from "../layout/PublicLayout";
import { LazyPage } from "./LazyPage";
import { routeTable, type PageLoader } from "./routeTable";

const loadRegisterPage = () => import("../auth/RegisterPage");
const loadResetPasswordPage = () => import("../auth/ResetPasswordPage");

/** Tells the shell the console has mounted, so it may show the main window and drop the splash. */
function SplashHandoff() {
  useEffect(() => {
    import("../shell/bridge")
      .then((bridge) => bridge.invoke("set_complete", { task: "frontend" }))
      .catch(() => {});
  }, []);
  return null;
}

function RouteEffects() {
  const navigate = useNavigate();
  useInAppLinks(navigate);
  useScrollReset();
  return null;
}

const page = (load: PageLoader<Record<string, never>>) => <LazyPage load={load} props={{}} />;

export function AppRouter() {
  return (
    <HashRouter>
      <SplashHandoff />
      <RouteEffects />
      <Routes>
        <Route element={<PublicLayout />}>
          <Route path="/" element={<LoginPage />} />
          <Route path="/login" element={<LoginPage />} />
          <Route path="/register" element={page(loadRegisterPage)} />
          <Route path="/reset-password" element={page(loadResetPasswordPage)} />
          {Object.entries(routeTable().publicPages).map(([path, load]) => (
            <Route key={path} path={path} element={page(load)} />
          ))}
        </Route>
        <Route element={<MerchantLayout />}>
          {Object.keys(routeTable().tabs).map((path) => (
            <Route key={path} path={path} element={null} />
          ))}
          {Object.entries(routeTable().pages).map(([path, load]) => (
            <Route key={path} path={path} element={page(load)} />
          ))}
        </Route>
        <Route path="*" element={<Navigate to="/" replace />} />
      </Routes>
    </HashRouter>
  );
}
